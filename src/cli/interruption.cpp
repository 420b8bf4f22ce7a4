/*
 * Turns Ctrl-C into the signal interrupted() in one of two ways, chosen at compile time. On
 * Windows a handler called on another thread finds the object through a pointer guarded by a
 * mutex. Elsewhere prepare() blocks the signals, the constructor opens a descriptor for them and
 * takeSignals() reads it from the event loop, so prepare() has to come first.
 */
#include "interruption.h"

#include <QDebug>
#include <QSocketNotifier>

#ifdef Q_OS_WIN

#include <mutex>
#include <windows.h>

namespace {

std::mutex watcherMutex;
Interruption *watcher = nullptr;

// Runs on a thread of the system's: it only queues the signal.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    // FALSE hands the event on to the next handler, so closing the console, for instance, keeps
    // its usual effect.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    // Held until the call is queued, so that the destructor cannot finish while the handler still
    // uses the object.
    const std::lock_guard<std::mutex> lock(watcherMutex);
    if (!watcher)
        return FALSE;
    QMetaObject::invokeMethod(watcher, "interrupted", Qt::QueuedConnection);
    return TRUE;
}

} // namespace

bool Interruption::prepare()
{
    return true;
}

Interruption::Interruption(QObject *parent)
    : QObject(parent)
{
    // The pointer is set before the handler is registered, so the handler's first call already
    // finds it.
    const std::lock_guard<std::mutex> lock(watcherMutex);
    watcher = this;
    watching = SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
}

Interruption::~Interruption()
{
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    const std::lock_guard<std::mutex> lock(watcherMutex);
    watcher = nullptr;
}

void Interruption::takeSignals() { }

#else

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

sigset_t endingSignals()
{
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    return ending;
}

} // namespace

bool Interruption::prepare()
{
    const sigset_t ending = endingSignals();
    return pthread_sigmask(SIG_BLOCK, &ending, nullptr) == 0;
}

Interruption::Interruption(QObject *parent)
    : QObject(parent)
{
    const sigset_t ending = endingSignals();
    // Non-blocking, so that the read loop in takeSignals() ends when no signal is left instead of
    // stopping the event loop; close-on-exec keeps the descriptor out of the programs started
    // later.
    descriptor = signalfd(-1, &ending, SFD_NONBLOCK | SFD_CLOEXEC);
    if (descriptor < 0) {
        qWarning() << "[CLI] No signal descriptor: Ctrl-C ends the program at once";
        // Blocked ending nobody reads would make Ctrl-C do nothing at all.
        pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
        return;
    }
    notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &Interruption::takeSignals);
    watching = true;
}

Interruption::~Interruption()
{
    // The notifier must go before the descriptor it watches is closed.
    delete notifier;
    if (descriptor >= 0)
        ::close(descriptor);
}

void Interruption::takeSignals()
{
    signalfd_siginfo info {};
    bool taken = false;
    // Reads all that is pending: SIGINT and SIGTERM waiting together are read in two rounds but
    // give one interrupted().
    while (::read(descriptor, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        qDebug() << "[CLI] Signal" << info.ssi_signo;
        taken = true;
    }
    if (taken)
        emit interrupted();
}

#endif
