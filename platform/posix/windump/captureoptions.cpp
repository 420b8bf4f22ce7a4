/*
 * Reads the argument vector into an Options value in one pass from left to right. Options are
 * taken until the first filter word; from there on each word joins the filter, even one that
 * begins with a dash. The values gather in a local copy that reaches the caller on success alone,
 * so a refused command line leaves the caller's Options as they were.
 */
#include "captureoptions.h"

#include "standincommon.h"

bool parseArguments(const std::vector<std::string> &arguments, Options *options, std::string *error)
{
    error->clear();
    auto holdsControlCharacter = [&](std::size_t at, bool tabAllowed) {
        const std::string problem = controlCharacterProblem(arguments[at], tabAllowed);
        if (!problem.empty())
            *error = "argument " + std::to_string(at + 1) + " holds " + problem;
        return !problem.empty();
    };
    Options read;
    auto addToFilter = [&read](const std::string &word) { read.filter += (read.filter.empty() ? "" : " ") + word; };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // A filter that is no longer empty marks the filter as begun: in "-i 2 arp -n" the last
        // word becomes filter text, "arp -n".
        const bool inFilter = !read.filter.empty() || argument.empty() || argument[0] != '-';
        if (holdsControlCharacter(i, inFilter))
            return false;
        if (inFilter) {
            addToFilter(argument);
        } else if (argument == "-D") {
            read.list = true;
        } else if (argument == "-e" || argument == "-n" || argument == "-l" || argument == "-v" || argument == "-vv" ||
                   argument == "-vvv") {
            // The output is always the same; these are taken for compatibility.
        } else if (argument.compare(0, 2, "-i") == 0 || argument.compare(0, 2, "-r") == 0) {
            std::string value = argument.substr(2);
            // "-i2" and "-i 2" in one argument both give "2". With blanks alone the search returns
            // npos, everything is erased, and the next argument is the value.
            value.erase(0, value.find_first_not_of(' '));
            if (value.empty()) {
                if (++i == arguments.size() || holdsControlCharacter(i, false))
                    return false;
                value = arguments[i];
            }
            (argument[1] == 'i' ? read.device : read.file) = value;
        } else if (argument == "--") {
            for (++i; i < arguments.size(); ++i) {
                if (holdsControlCharacter(i, true))
                    return false;
                addToFilter(arguments[i]);
            }
        } else {
            return false;
        }
    }
    if (!read.list && read.file.empty() && read.device.empty())
        return false;
    *options = read;
    return true;
}
