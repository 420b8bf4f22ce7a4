#ifndef LOGCAPTURE_H
#define LOGCAPTURE_H

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

// Collects the debug stream's lines (and warnings apart) while it exists, from any
// thread, instead of printing them; restores the previous handler on destruction.
// Lines are as qDebug() builds them: items joined by blanks, strings quoted.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    QStringList warnings() const;
    // Lines that begin with prefix, e.g. a module's tag.
    QStringList linesStartingWith(const QString &prefix) const;
    void clear();

private:
    static QtMessageHandler install(LogCapture *capture);
    static void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);

    mutable QMutex mutex;
    QStringList debugLines;
    QStringList warningLines;
    QtMessageHandler previousHandler;
};

#endif // LOGCAPTURE_H
