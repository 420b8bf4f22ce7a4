#include "signalwatch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>

namespace sim {

namespace {
// What the handlers share with the loops: a signal handler reaches nothing but globals.
struct Shared
{
    int wakeRead = -1;
    int wakeWrite = -1;
    // Atomic rather than volatile: the serving threads read them too.
    std::atomic<int> rebootRequested {0};
    std::atomic<int> powerOffRequested {0};
};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only use lock-free atomics");
Shared shared; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): see above

void onSignal(int number)
{
    const int savedErrno = errno;
    if (number == SIGHUP)
        shared.rebootRequested = 1;
    else
        shared.powerOffRequested = 1;
    const char wake = 0;
    // A full pipe already wakes the loop; the flags carry the request.
    [[maybe_unused]] const ssize_t written = write(shared.wakeWrite, &wake, 1);
    errno = savedErrno;
}

void drain()
{
    std::array<char, 64> buffer {};
    while (read(shared.wakeRead, buffer.data(), buffer.size()) > 0) { }
}

bool setAction(int number, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: blocking calls return on a signal
    return sigaction(number, &action, nullptr) == 0;
}
} // namespace

bool SignalWatch::install()
{
    std::array<int, 2> ends {};
    if (pipe2(ends.data(), O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    shared.wakeRead = ends[0];
    shared.wakeWrite = ends[1];
    return setAction(SIGHUP, onSignal) && setAction(SIGTERM, onSignal) && setAction(SIGINT, onSignal) &&
            setAction(SIGPIPE, SIG_IGN);
}

int SignalWatch::fd()
{
    return shared.wakeRead;
}

bool SignalWatch::pending()
{
    return shared.rebootRequested != 0 || shared.powerOffRequested != 0;
}

Request SignalWatch::take()
{
    drain();
    if (shared.powerOffRequested != 0)
        return Request::PowerOff;
    if (shared.rebootRequested != 0) {
        shared.rebootRequested = 0;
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
        pollfd watch {shared.wakeRead, POLLIN, 0};
        poll(&watch, 1, static_cast<int>(left));
    }
    return true;
}

} // namespace sim
