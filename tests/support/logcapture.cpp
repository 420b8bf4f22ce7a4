#include "logcapture.h"

#include <QAtomicPointer>

namespace {
// The handler is a plain function: it finds the capture in force through this.
QAtomicPointer<LogCapture> &activeCapture()
{
    static QAtomicPointer<LogCapture> capture;
    return capture;
}
} // namespace

LogCapture::LogCapture()
    : previousHandler(install(this))
{ }

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previousHandler);
    activeCapture().storeRelease(nullptr);
}

QtMessageHandler LogCapture::install(LogCapture *capture)
{
    activeCapture().storeRelease(capture);
    return qInstallMessageHandler(handleMessage);
}

void LogCapture::handleMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    LogCapture *capture = activeCapture().loadAcquire();
    if (!capture)
        return;
    QMutexLocker locker(&capture->mutex);
    if (type == QtDebugMsg || type == QtInfoMsg)
        capture->debugLines << message;
    else
        capture->warningLines << message;
}

QStringList LogCapture::lines() const
{
    QMutexLocker locker(&mutex);
    return debugLines;
}

QStringList LogCapture::warnings() const
{
    QMutexLocker locker(&mutex);
    return warningLines;
}

QStringList LogCapture::linesStartingWith(const QString &prefix) const
{
    QMutexLocker locker(&mutex);
    QStringList matching;
    for (const QString &line : debugLines) {
        if (line.startsWith(prefix))
            matching << line;
    }
    return matching;
}

void LogCapture::clear()
{
    QMutexLocker locker(&mutex);
    debugLines.clear();
    warningLines.clear();
}
