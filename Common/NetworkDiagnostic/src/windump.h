#ifndef WINDUMP_H
#define WINDUMP_H

#include <QAtomicInt>
#include <QAtomicPointer>
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QProcess>
#include <QString>
#include <QThread>

class QFile;

// Drives the outside capture program on a thread of its own: keeps every
// output line of the current capture and announces new lines by index.
class Windump : public QThread
{
    Q_OBJECT

public:
    enum notifyMode { NOTIFY_ONCE = 0, NOTIFY_EACH_LINE = 1, NOTIFY_LINE_COUNT = 2 };

    explicit Windump(QObject *parent = nullptr);
    ~Windump() override;

    bool setPath(const QString &folder);
    bool selectInterface(const QString &entry);
    bool isReady() const;
    bool startCapture(QFile *captureFile, const QString &filter, notifyMode mode);
    bool getLine(int index, QByteArray *line);

signals:
    void sigMessageToUpperLayer(int level, const QString &error);
    void sigWindumpCaptureEvent(int eventId);

public slots:
    void stopCapture();

protected:
    void run() override;

private:
    bool startProcess();
    int readLines();
    void notify(bool reset);
    bool saveCapture();
};

#endif // WINDUMP_H
