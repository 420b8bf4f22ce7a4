#include "eventlog.h"

#include <ctime>

namespace sim {

bool EventLog::open(const std::string &path)
{
    if (!path.empty()) {
        out = std::fopen(path.c_str(), "ae");
        if (out == nullptr) {
            out = stdout;
            return false;
        }
    }
    // Readers follow the log while the simulator runs (tests, the lab), so no line may
    // wait in a buffer.
    std::setvbuf(out, nullptr, _IOLBF, 0);
    return true;
}

EventLog::~EventLog()
{
    if (out != stdout)
        std::fclose(out);
}

void EventLog::line(const std::string &text)
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local {};
    localtime_r(&now.tv_sec, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(out, "%s.%03ld %s\n", stamp, now.tv_nsec / 1000000, text.c_str());
}

} // namespace sim
