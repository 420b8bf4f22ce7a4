// Turns SIGHUP (reboot) and SIGTERM/SIGINT (power off) into requests that the
// simulator's poll loops can wait on, through a pipe that the handlers write to.
#pragma once

namespace sim {

enum class Request { None, Reboot, PowerOff };

class SignalWatch
{
public:
    // Installs the handlers (without SA_RESTART, so blocking calls return) and ignores
    // SIGPIPE, since a client may go away while the simulator answers it.
    static bool install();

    // The read end of the pipe, for poll(); readable while a request is pending.
    static int fd();

    // The pending request; PowerOff wins over Reboot. Reading a Reboot consumes it.
    static Request take();
    static bool pending();

    // Sleeps up to timeoutMs, returning early (true) when a request arrives.
    static bool waitMs(int timeoutMs);
};

} // namespace sim
