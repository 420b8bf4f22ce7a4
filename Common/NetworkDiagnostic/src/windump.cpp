#include "windump.h"

#include "adapteridentity.h"
#include "netconfig.h"
#include "netsh.h"
#include "processkill.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

const int startWaitMs = 1000;
const int outputWaitMs = 500;
const int idlePauseMs = 100;
// The wait for output is cut into slices so that a stop or the end of the
// wrapper is noticed promptly even while the capture program is silent.
const int outputSliceMs = 50;

// The capture programs of every wrapper in the process. The window ends the
// process with exit() and never destroys the Controller, so the capture
// program would outlive it: an exit handler kills what is still recorded.
// A start and the exit handler exclude each other, so no capture program can
// be started after the handler has run.
class CaptureChildren
{
public:
    static CaptureChildren &instance()
    {
        // Never destroyed: capture threads may still use it while the process exits.
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): one for the process, by design
        static CaptureChildren *children = [] {
            auto *created = new CaptureChildren;
            std::atexit(&CaptureChildren::killAll);
            return created;
        }();
        return *children;
    }

    // Starts the process and records it; returns its id, 0 when it was not started.
    qint64 start(QProcess *process, const QString &program, const QStringList &arguments)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (exiting)
            return 0;
        process->start(program, arguments, QIODevice::ReadWrite | QIODevice::Text | QIODevice::Unbuffered);
        const qint64 pid = process->processId();
        if (pid > 0)
            pids.push_back(pid);
        return pid;
    }

    void forget(qint64 pid)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        pids.erase(std::remove(pids.begin(), pids.end(), pid), pids.end());
    }

private:
    static void killAll()
    {
        CaptureChildren &children = instance();
        const std::lock_guard<std::mutex> lock(children.mutex);
        children.exiting = true;
        for (const qint64 pid : children.pids)
            ProcessKill::kill(pid);
        children.pids.clear();
    }

    std::mutex mutex;
    std::vector<qint64> pids;
    bool exiting = false;
};

} // namespace

Windump::Windump(QObject *parent)
    : QThread(parent)
{
    CaptureChildren::instance();
    if (parent)
        connect(this, SIGNAL(sigMessageToUpperLayer(int, QString)), parent, SLOT(messageFromLowerLayer(int, QString)));
}

Windump::~Windump()
{
    {
        const QMutexLocker lock(&settingsMutex);
        exitRequested = true;
        settingsChanged.wakeAll();
    }
    // The capture thread kills its capture program on the way out.
    wait();
    // Pairs with the end of run(): the members go after the thread's last use.
    const QMutexLocker lock(&settingsMutex);
}

bool Windump::setPath(const QString &folder)
{
    if (!QFileInfo(folder + QLatin1String("/WinDump.exe")).isFile()) {
        emit sigMessageToUpperLayer(0, tr("Windump not found at ") + folder);
        qDebug() << "[WINDUMP] Invalid path :" << folder;
        return false;
    }
    {
        const QMutexLocker lock(&settingsMutex);
        programFolder = folder;
        settingsChanged.wakeAll();
    }
    qDebug() << "[WINDUMP] Set path :" << folder;
    return true;
}

QString Windump::programPath() const
{
    const QMutexLocker lock(&settingsMutex);
    return programFolder + QLatin1String("/WinDump.exe");
}

// Finds the capture program's number for the interface in its device listing.
bool Windump::selectInterface(const QString &entry)
{
    NetConfig netConfig;
    const QString name = netConfig.getInterfaceName(netConfig.getInterfaceIndex(entry));
    if (name.isEmpty()) {
        interfaceNumber = 0;
        return false;
    }

    const QString program = programPath();
    if (!Netsh::isQuotable(program)) {
        qDebug() << "[WINDUMP] Capture program path cannot be quoted :" << program;
        return false;
    }
    Netsh netsh;
    QByteArray listing;
    if (!netsh.runUtf8Command(QLatin1Char('"') + program + QLatin1String("\" -D \r\n"), &listing))
        return false;

    const int number = AdapterIdentity::captureNumber(listing, name);
    if (number != 0) {
        const QMutexLocker lock(&settingsMutex);
        interfaceNumber = number;
        settingsChanged.wakeAll();
        qDebug() << "[WINDUMP] Interface selected :" << entry;
    }
    return true;
}

bool Windump::isReady() const
{
    return interfaceNumber != 0;
}

bool Windump::startCapture(QFile *captureFile, const QString &filter, notifyMode mode)
{
    const QMutexLocker lock(&settingsMutex);
    if (running)
        return false;
    if (captureFile)
        pending.file = captureFile;
    pending.filter = filter;
    pending.mode = mode;
    running = true;
    settingsChanged.wakeAll();
    return true;
}

void Windump::stopCapture()
{
    qDebug() << "[WINDUMP] Stop Capture !";
    const QMutexLocker lock(&settingsMutex);
    running = false;
    settingsChanged.wakeAll();
}

bool Windump::getLine(int index, QByteArray *line)
{
    const QMutexLocker lock(&storeMutex);
    if (!line || index < 0 || index >= lines.size())
        return false;
    *line = lines.at(index);
    return true;
}

void Windump::run()
{
    qDebug() << "[WINDUMP] Thread started !";
    if (waitForConfiguration()) {
        qDebug() << "[WINDUMP] Windump configured !";
        captureUntilEnd();
    }
    // The owner destroys the members once it has joined this thread. Ending
    // under the settings lock, which the destructor takes after the join, puts
    // this thread's last writes before that for any checker, also one that
    // cannot see inside QThread::wait().
    const QMutexLocker lock(&settingsMutex);
}

void Windump::captureUntilEnd()
{
    // Created here so that it belongs to the thread that starts, reads and closes it.
    QProcess capture;
    capture.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&capture, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), [this](int exitCode) {
        if (running)
            qDebug() << "[WINDUMP] Capture program ended :" << exitCode;
    });
    process = &capture;

    while (waitForRunningFlag()) {
        qDebug() << "[WINDUMP] Start Capture !";
        {
            const QMutexLocker lock(&settingsMutex);
            active = pending;
        }
        if (!startProcess()) {
            closeProcess();
            // Retried while the flag stays set, but not in a busy loop.
            pause(idlePauseMs);
            continue;
        }
        {
            const QMutexLocker lock(&storeMutex);
            lines.clear();
        }
        notify(true);
        capturing = true;

        while (running && !shouldEnd()) {
            if (readLines() < 1)
                pause(idlePauseMs);
            else
                notify(false);
        }
        if (shouldEnd())
            break;

        capturing = false;
        notify(false);
        if (saveCapture())
            qDebug() << "[WINDUMP] Capture saved !";
        else
            qDebug() << "[WINDUMP] Capture not saved !";
        closeProcess();
    }

    closeProcess();
    process = nullptr;
}

bool Windump::waitForConfiguration()
{
    const QMutexLocker lock(&settingsMutex);
    while (!shouldEnd() && (programFolder.isEmpty() || interfaceNumber == 0))
        settingsChanged.wait(&settingsMutex);
    return !shouldEnd();
}

bool Windump::waitForRunningFlag()
{
    const QMutexLocker lock(&settingsMutex);
    while (!shouldEnd() && !running)
        settingsChanged.wait(&settingsMutex);
    return !shouldEnd();
}

// Sleeps up to msecs while a capture is wanted; a stop or the end of the
// wrapper cuts it short.
void Windump::pause(int msecs)
{
    const QMutexLocker lock(&settingsMutex);
    if (running && !shouldEnd())
        settingsChanged.wait(&settingsMutex, static_cast<unsigned long>(msecs));
}

bool Windump::waitForOutput(int msecs)
{
    const QDeadlineTimer deadline(msecs);
    while (process->bytesAvailable() == 0) {
        if (!running || shouldEnd() || deadline.hasExpired())
            return false;
        const int slice = static_cast<int>(std::min<qint64>(outputSliceMs, deadline.remainingTime()));
        if (process->state() == QProcess::Running)
            process->waitForReadyRead(slice);
        else
            pause(slice);
    }
    return true;
}

bool Windump::startProcess()
{
    const QStringList arguments {QStringLiteral("-e"), QStringLiteral("-vv"),
                                 QStringLiteral("-n"), QLatin1String("-i ") + QString::number(interfaceNumber),
                                 QStringLiteral("-l"), active.filter};
    childPid = CaptureChildren::instance().start(process, programPath(), arguments);
    return childPid > 0 && process->waitForStarted(startWaitMs);
}

void Windump::closeProcess()
{
    process->close();
    if (childPid > 0)
        CaptureChildren::instance().forget(childPid);
    childPid = 0;
}

int Windump::readLines()
{
    if (!waitForOutput(outputWaitMs)) {
        qDebug() << "[WINDUMP] ReadLines -1";
        return 0;
    }
    const QByteArray chunk = process->readAll();
    qDebug() << "[WINDUMP] ReadLines" << chunk.size();

    QList<QByteArray> pieces = chunk.split('\n');
    for (QByteArray &piece : pieces) {
        qDebug() << "[WINDUMP] Line" << piece << "\n";
        piece.append('\n');
    }
    // The chunk ended inside a line: its rest comes with the next chunk.
    if (!chunk.endsWith('\n'))
        pieces.last().chop(1);

    const QMutexLocker lock(&storeMutex);
    lines.append(pieces);
    return pieces.size();
}

void Windump::notify(bool reset)
{
    if (reset) {
        lastNotified = -1;
        return;
    }
    switch (active.mode) {
    case NOTIFY_EACH_LINE: {
        const int count = lineCount();
        while (lastNotified < count - 1) {
            ++lastNotified;
            emit sigWindumpCaptureEvent(lastNotified);
            qDebug() << "[WINDUMP] Notify" << lastNotified;
        }
        break;
    }
    case NOTIFY_ONCE:
        if (lastNotified == -1) {
            lastNotified = 0;
            emit sigWindumpCaptureEvent(0);
            qDebug() << "[WINDUMP] Notify" << 0;
        }
        break;
    case NOTIFY_LINE_COUNT:
        if (!capturing) {
            const int count = lineCount();
            emit sigWindumpCaptureEvent(count);
            qDebug() << "[WINDUMP] Notify" << count;
        }
        break;
    default:
        qDebug() << "[WINDUMP] Nothing to notify !";
        break;
    }
}

int Windump::lineCount() const
{
    const QMutexLocker lock(&storeMutex);
    return lines.size();
}

bool Windump::saveCapture()
{
    if (!active.file || !active.file->open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream stream(active.file);
    {
        const QMutexLocker lock(&storeMutex);
        for (const QByteArray &line : qAsConst(lines))
            stream << line;
    }
    stream.flush();
    active.file->close();
    return true;
}
