#include "eventlog.h"

#include <array>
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
    std::array<char, 32> stamp {};
    std::strftime(stamp.data(), stamp.size(), "%Y-%m-%d %H:%M:%S", &local);
    const std::string milliseconds = std::to_string(1000 + now.tv_nsec / 1000000);
    std::string line(stamp.data());
    line.append(".").append(milliseconds.substr(1)).append(" ").append(text).append("\n");
    const std::lock_guard<std::mutex> lock(writing);
    std::fputs(line.c_str(), out);
}

} // namespace sim
