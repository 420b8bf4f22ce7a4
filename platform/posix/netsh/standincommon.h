#ifndef STANDINCOMMON_H
#define STANDINCOMMON_H

#include <string>
#include <vector>

// What the command interpreter and netsh stand-ins share. Both read command
// words as the Windows programs do: ASCII letters in any case.

inline std::string lowerCase(std::string text)
{
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The null-terminated pointer list that exec and posix_spawn take for an
// argument vector or an environment; valid while words lives unchanged.
inline std::vector<char *> execList(std::vector<std::string> &words)
{
    std::vector<char *> pointers;
    pointers.reserve(words.size() + 1);
    for (std::string &word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

#endif // STANDINCOMMON_H
