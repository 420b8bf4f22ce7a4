#include "signalwatch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

namespace sim {

namespace {
int wakeRead = -1;
int wakeWrite = -1;
volatile std::sig_atomic_t rebootRequested = 0;
volatile std::sig_atomic_t powerOffRequested = 0;

void onSignal(int number)
{
    const int savedErrno = errno;
    if (number == SIGHUP)
        rebootRequested = 1;
    else
        powerOffRequested = 1;
    const char wake = 0;
    // A full pipe already wakes the loop; the flags carry the request.
    [[maybe_unused]] const ssize_t written = write(wakeWrite, &wake, 1);
    errno = savedErrno;
}

void drain()
{
    char buffer[64];
    while (read(wakeRead, buffer, sizeof buffer) > 0) { }
}
} // namespace

bool SignalWatch::install()
{
    int ends[2];
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    wakeRead = ends[0];
    wakeWrite = ends[1];

    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    return sigaction(SIGHUP, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0 &&
            sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGPIPE, &ignore, nullptr) == 0;
}

int SignalWatch::fd()
{
    return wakeRead;
}

bool SignalWatch::pending()
{
    return rebootRequested != 0 || powerOffRequested != 0;
}

Request SignalWatch::take()
{
    drain();
    if (powerOffRequested != 0)
        return Request::PowerOff;
    if (rebootRequested != 0) {
        rebootRequested = 0;
        return Request::Reboot;
    }
    return Request::None;
}

bool SignalWatch::waitMs(int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pending()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd watch {wakeRead, POLLIN, 0};
        poll(&watch, 1, static_cast<int>(left));
    }
    return true;
}

} // namespace sim
