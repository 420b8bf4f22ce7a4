// One time-stamped line per event: every request served, every boot, every connection.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace sim {

class EventLog
{
public:
    // Appends to path, or writes to standard output when path is empty.
    bool open(const std::string &path);
    ~EventLog();

    // Safe to call from several threads; lines never mix.
    void line(const std::string &text);

private:
    std::FILE *out = stdout;
    std::mutex writing;
};

} // namespace sim
