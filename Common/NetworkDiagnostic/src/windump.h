#ifndef WINDUMP_H
#define WINDUMP_H

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class QFile;
class QProcess;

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
    friend class TestWindump;

    // What startCapture() asked for; the capture thread takes a copy when the
    // capture begins, so the capture keeps them until it ends.
    struct CaptureSettings
    {
        QFile *file = nullptr;
        QString filter;
        notifyMode mode = NOTIFY_EACH_LINE;
    };

    bool startProcess();
    int readLines();
    void notify(bool reset);
    bool saveCapture();

    void captureUntilEnd();
    QString programPath() const;
    bool waitForConfiguration();
    bool waitForRunningFlag();
    bool waitForOutput(int msecs);
    void pause(int msecs);
    void closeProcess();
    int lineCount() const;
    bool shouldEnd() const { return exitRequested.load(); }

    std::atomic<bool> running {false};
    std::atomic<int> interfaceNumber {0};
    std::atomic<bool> exitRequested {false};

    // Guards the owner's settings (folder, pending capture settings) and is
    // the lock of the idle waits, so that a change wakes the capture thread.
    mutable QMutex settingsMutex;
    QWaitCondition settingsChanged;
    QString programFolder;
    CaptureSettings pending;

    // Capture thread only: the running capture program and its settings.
    QProcess *process = nullptr;
    qint64 childPid = 0;
    CaptureSettings active;
    bool capturing = false;
    int lastNotified = -1;

    // One lock serialises the line store between the capture thread and getLine().
    mutable QMutex storeMutex;
    QList<QByteArray> lines;
};

#endif // WINDUMP_H
