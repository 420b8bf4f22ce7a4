#include "windump.h"

#include "adapteridentity.h"
#include "messages.h"
#include "netconfig.h"
#include "netsh.h"
#include "processkill.h"

#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

Q_LOGGING_CATEGORY(captureLines, "miralto.capture.lines", QtInfoMsg)

namespace {

const int startWaitMs = 1000;
// Enough of the capture program's error output to hold its own reason.
const int errorOutputKept = 2048;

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
        // Not in text mode: the line assembly drops the carriage returns itself,
        // which costs less than a text-mode read.
        process->start(program, arguments, QIODevice::ReadWrite | QIODevice::Unbuffered);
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
    forwardMessagesTo(this, parent);
}

Windump::~Windump()
{
    {
        const QMutexLocker lock(&settingsMutex);
        exitRequested = true;
        settingsChanged.wakeAll();
        // Ends every event loop of the capture thread without handing an
        // event across threads; the thread does not run another one.
        exit();
    }
    wakeStoreWait();
    // The capture thread kills its capture program on the way out.
    wait();
    // Pairs with the end of run(): the members go after the thread's last use.
    const QMutexLocker lock(&settingsMutex);
}

bool Windump::setPath(const QString &folder)
{
    if (!QFileInfo(folder + QLatin1String("/WinDump.exe")).isFile()) {
        emit sigMessageToUpperLayer(MessageError, tr("Windump not found at ") + folder);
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

// The capture program's device listing, as the command interpreter gave it.
// The program by its bare name in the interpreter's working folder: a folder
// name the console's code page cannot express still works.
bool Windump::listInterfaces(QByteArray *listing) const
{
    QString folder;
    {
        const QMutexLocker lock(&settingsMutex);
        folder = programFolder;
    }
    Netsh netsh;
    return netsh.runUtf8Command(QStringLiteral("WinDump.exe -D \r\n"), listing, folder);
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

    QByteArray listing;
    if (!listInterfaces(&listing))
        return false;

    // Kept on purpose: see docs/architecture.md.
    const int number = AdapterIdentity::captureNumber(listing, name);
    if (number != 0) {
        const QMutexLocker lock(&settingsMutex);
        interfaceNumber = number;
        interfaceCaptureName = name;
        settingsChanged.wakeAll();
        qDebug() << "[WINDUMP] Interface selected :" << entry;
    }
    return true;
}

// The capture program numbers its interfaces anew at every start, and a link
// that came or went since the interface was chosen moves them (libpcap lists
// those with a link first; an adapter plugged in adds one): the number is
// looked up again just before each start. False when the interface is gone
// from the listing; a listing that cannot be had leaves the number as it was.
bool Windump::lookUpInterfaceNumber()
{
    QString name;
    {
        const QMutexLocker lock(&settingsMutex);
        name = interfaceCaptureName;
    }
    QByteArray listing;
    if (name.isEmpty() || !listInterfaces(&listing)) {
        qDebug() << "[WINDUMP] Interface number kept :" << interfaceNumber;
        return true;
    }
    const int number = AdapterIdentity::captureNumber(listing, name);
    const QMutexLocker lock(&settingsMutex);
    // Another interface chosen meanwhile came with its own number.
    if (name != interfaceCaptureName)
        return true;
    if (number == 0)
        return false;
    if (number != interfaceNumber) {
        qDebug() << "[WINDUMP] Interface number now :" << number;
        interfaceNumber = number;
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
    ++captureRequests;
    running = true;
    settingsChanged.wakeAll();
    return true;
}

void Windump::stopCapture()
{
    qDebug() << "[WINDUMP] Stop Capture !";
    {
        const QMutexLocker lock(&settingsMutex);
        running = false;
        settingsChanged.wakeAll();
        if (captureLoop)
            QMetaObject::invokeMethod(captureLoop, "quit", Qt::QueuedConnection);
    }
    // Not under the settings lock: the capture thread takes that one inside the store's.
    wakeStoreWait();
}

// Wakes the capture thread when it waits for its owner to take lines.
void Windump::wakeStoreWait()
{
    const QMutexLocker lock(&storeMutex);
    storeDrained.wakeAll();
}

bool Windump::getLine(int index, QByteArray *line)
{
    const QMutexLocker lock(&storeMutex);
    const int position = index - firstKeptId;
    if (!line || index < 0 || position < 0 || static_cast<std::size_t>(position) >= lines.size())
        return false;
    *line = lines[static_cast<std::size_t>(position)];
    return true;
}

QList<QByteArray> Windump::takeLines(int maximum)
{
    const QMutexLocker lock(&storeMutex);
    QList<QByteArray> taken;
    while (taken.size() < maximum && !lines.empty()) {
        storedBytes -= lines.front().size();
        taken.append(lines.front());
        lines.pop_front();
    }
    firstKeptId += taken.size();
    storeDrained.wakeAll();
    return taken;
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
    process = &capture;

    while (waitForRunningFlag()) {
        qDebug() << "[WINDUMP] Start Capture !";
        beginCapture();
        if (!lookUpInterfaceNumber()) {
            endByItself(tr("The network interface is no longer in the capture program's list of interfaces (was "
                           "its adapter unplugged?)."));
            continue;
        }
        if (!startProcess()) {
            qDebug() << "[WINDUMP] Capture program not started :" << capture.errorString();
            closeProcess();
            endByItself(tr("The capture program could not be started: %1").arg(capture.errorString()));
            continue;
        }
        qDebug() << "[WINDUMP] Capture program started";
        capturing = true;
        runCapture();
        if (shouldEnd())
            break;

        capturing = false;
        storeUnfinishedLine();
        if (capture.state() != QProcess::Running && captureWanted()) {
            const QByteArray reason = errorOutput.trimmed();
            qDebug() << "[WINDUMP] Capture program ended :" << capture.exitCode();
            endByItself(reason.isEmpty() ? tr("The capture program ended with status %1").arg(capture.exitCode())
                                         : tr("The capture program ended: %1").arg(QString::fromLocal8Bit(reason)));
        }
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

// Takes the settings of the capture asked for and starts from an empty store
// and an empty line: nothing of an earlier capture joins this one.
void Windump::beginCapture()
{
    {
        const QMutexLocker lock(&settingsMutex);
        active = pending;
        activeRequest = captureRequests;
    }
    {
        const QMutexLocker lock(&storeMutex);
        lines.clear();
        firstKeptId = 0;
        linesOfCapture = 0;
        storedBytes = 0;
        storeFullLogged = false;
    }
    unfinishedLine.clear();
    droppingLongLine = false;
    errorOutput.clear();
    notify(true);
}

// Whether the running capture is still the one the owner wants.
bool Windump::captureWanted() const
{
    const QMutexLocker lock(&settingsMutex);
    return running && !shouldEnd() && activeRequest == captureRequests;
}

// Reads the capture program as its output arrives; the thread sleeps in its
// event loop in between, until a stop, the end of the wrapper or the end of
// the capture program wakes it.
void Windump::runCapture()
{
    QEventLoop loop;
    connect(process, &QProcess::readyReadStandardOutput, &loop, [this] {
        if (readLines() > 0)
            notify(false);
    });
    connect(process, &QProcess::readyReadStandardError, &loop, [this] { readErrorOutput(); });
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
    {
        const QMutexLocker lock(&settingsMutex);
        captureLoop = &loop;
    }
    while (captureWanted() && process->state() == QProcess::Running)
        loop.exec();
    {
        const QMutexLocker lock(&settingsMutex);
        captureLoop = nullptr;
    }
    // What the capture program wrote before it was stopped or ended.
    if (readLines() > 0)
        notify(false);
    readErrorOutput();
}

// The capture ends without the owner's stop: the owner hears why, and a new
// capture can be asked for at once.
void Windump::endByItself(const QString &reason)
{
    bool current = false;
    {
        const QMutexLocker lock(&settingsMutex);
        // A capture asked for meanwhile starts as usual.
        current = activeRequest == captureRequests;
        if (current)
            running = false;
    }
    if (current)
        emit sigWindumpCaptureStopped();
    emit sigMessageToUpperLayer(MessageError, reason);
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

void Windump::readErrorOutput()
{
    errorOutput += process->readAllStandardError();
    if (errorOutput.size() > errorOutputKept)
        errorOutput = errorOutput.right(errorOutputKept);
}

int Windump::readLines()
{
    // Exactly what is waiting: readAll would first reserve a large buffer,
    // which costs more than the line itself.
    process->setReadChannel(QProcess::StandardOutput);
    const QByteArray chunk = process->read(process->bytesAvailable());
    qCDebug(captureLines) << "[WINDUMP] ReadLines" << chunk.size();
    if (chunk.isEmpty())
        return 0;
    const int before = linesOfCapture;
    storeLines(chunk);
    return linesOfCapture - before;
}

void Windump::storeLines(const QByteArray &chunk)
{
    const QList<QByteArray> complete = cutLines(chunk);
    if (!complete.isEmpty())
        keepLines(complete);
}

// Cuts the output into lines, each with its line feed and without a carriage
// return in front of it. Every byte is looked at once, whatever pieces a long
// line comes in.
QList<QByteArray> Windump::cutLines(const QByteArray &chunk)
{
    QList<QByteArray> complete;
    int start = 0;
    while (start < chunk.size()) {
        const int feed = chunk.indexOf('\n', start);
        const int end = feed < 0 ? chunk.size() : feed;
        if (!droppingLongLine && unfinishedLine.isEmpty() && feed >= 0 && end - start <= maxLineLength &&
            (end == start || chunk.at(end - 1) != '\r')) {
            // A whole line is kept as it came: without a copy when the chunk
            // holds just that line, as it mostly does.
            complete.append(chunk.mid(start, feed + 1 - start));
            qCDebug(captureLines) << "[WINDUMP] Line" << complete.constLast();
            start = feed + 1;
            continue;
        }
        extendUnfinishedLine(chunk.constData() + start, end - start);
        if (feed < 0)
            break;
        finishUnfinishedLine(&complete);
        start = feed + 1;
    }
    return complete;
}

// A piece of a line that has not ended yet, or whose carriage return is to
// go: a line past the bound is dropped whole, up to its line feed.
void Windump::extendUnfinishedLine(const char *piece, int size)
{
    if (droppingLongLine)
        return;
    if (unfinishedLine.size() + size > maxLineLength) {
        droppingLongLine = true;
        unfinishedLine.clear();
    } else {
        unfinishedLine.append(piece, size);
    }
}

// Its line feed came: the unfinished line joins the complete ones, or the
// dropped one ends.
void Windump::finishUnfinishedLine(QList<QByteArray> *complete)
{
    if (droppingLongLine) {
        qDebug() << "[WINDUMP] Line longer than" << maxLineLength << "bytes dropped";
        droppingLongLine = false;
        return;
    }
    if (unfinishedLine.endsWith('\r'))
        unfinishedLine.chop(1);
    unfinishedLine.append('\n');
    qCDebug(captureLines) << "[WINDUMP] Line" << unfinishedLine;
    complete->append(unfinishedLine);
    unfinishedLine.clear();
}

// Keeps the lines in the store while it has room; with NOTIFY_EACH_LINE it
// waits for room instead.
void Windump::keepLines(const QList<QByteArray> &complete)
{
    QMutexLocker lock(&storeMutex);
    for (const QByteArray &line : complete) {
        if (storedBytes + line.size() > storeLimit && active.mode == NOTIFY_EACH_LINE) {
            // The owner takes its lines: wait for it. Meanwhile the capture
            // program waits for this thread, and no line is lost or reordered.
            lock.unlock();
            notify(false);
            lock.relock();
            while (storedBytes + line.size() > storeLimit && captureWanted())
                storeDrained.wait(&storeMutex);
        }
        ++linesOfCapture;
        if (storedBytes + line.size() > storeLimit) {
            if (!storeFullLogged)
                qDebug() << "[WINDUMP] Line store full, further lines not kept :" << storeLimit << "bytes";
            storeFullLogged = true;
            continue;
        }
        storedBytes += line.size();
        lines.push_back(line);
    }
}

// At the end of a capture a line without its line feed is kept as it came.
void Windump::storeUnfinishedLine()
{
    if (unfinishedLine.isEmpty() || droppingLongLine)
        return;
    const QMutexLocker lock(&storeMutex);
    ++linesOfCapture;
    if (storedBytes + unfinishedLine.size() <= storeLimit) {
        storedBytes += unfinishedLine.size();
        lines.push_back(unfinishedLine);
    }
    unfinishedLine.clear();
}

void Windump::notify(bool reset)
{
    if (reset) {
        lastNotified = -1;
        return;
    }
    switch (active.mode) {
    case NOTIFY_EACH_LINE: {
        const int newest = lineCount() - 1;
        if (newest > lastNotified) {
            lastNotified = newest;
            emit sigWindumpCaptureEvent(newest);
            qCDebug(captureLines) << "[WINDUMP] Notify" << newest;
        }
        break;
    }
    case NOTIFY_ONCE:
        if (lastNotified == -1) {
            lastNotified = 0;
            emit sigWindumpCaptureEvent(0);
            qCDebug(captureLines) << "[WINDUMP] Notify" << 0;
        }
        break;
    case NOTIFY_LINE_COUNT:
        if (!capturing) {
            const int count = lineCount();
            emit sigWindumpCaptureEvent(count);
            qCDebug(captureLines) << "[WINDUMP] Notify" << count;
        }
        break;
    default:
        qDebug() << "[WINDUMP] Nothing to notify !";
        break;
    }
}

// Every line of the current capture, kept or not.
int Windump::lineCount() const
{
    const QMutexLocker lock(&storeMutex);
    return linesOfCapture;
}

bool Windump::saveCapture()
{
    if (!active.file || !active.file->open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream stream(active.file);
    {
        const QMutexLocker lock(&storeMutex);
        for (const QByteArray &line : lines)
            stream << line;
    }
    stream.flush();
    active.file->close();
    return true;
}
