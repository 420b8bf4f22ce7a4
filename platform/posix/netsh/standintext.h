#ifndef STANDINTEXT_H
#define STANDINTEXT_H

#include <string>

// Text helpers that the command interpreter and netsh stand-ins share. Both
// read command words as the Windows programs do: ASCII letters in any case.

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

#endif // STANDINTEXT_H
