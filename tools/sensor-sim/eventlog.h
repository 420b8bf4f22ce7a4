// One time-stamped line per event: every request served, every boot, every connection.
#pragma once

#include <cstdio>
#include <string>

namespace sim {

class EventLog
{
public:
    // Appends to path, or writes to standard output when path is empty.
    bool open(const std::string &path);
    ~EventLog();

    void line(const std::string &text);

private:
    std::FILE *out = stdout;
};

} // namespace sim
