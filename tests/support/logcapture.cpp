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

// A copy that shares no list with the collected lines: another thread may go
// on appending to those, and Qt grows a list in place once it holds the only
// reference (a check that ThreadSanitizer does not take as synchronisation).
QStringList LogCapture::lines() const
{
    QMutexLocker locker(&mutex);
    QStringList copy = debugLines;
    copy.detach();
    return copy;
}

QStringList LogCapture::warnings() const
{
    QMutexLocker locker(&mutex);
    QStringList copy = warningLines;
    copy.detach();
    return copy;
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
