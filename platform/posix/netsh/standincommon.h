#ifndef STANDINCOMMON_H
#define STANDINCOMMON_H

#include <string>
#include <string_view>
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

// What is wrong with a text that must hold no control characters (C0 and DEL;
// a tab only where tabAllowed), as "a NUL character at position 9"; empty when
// nothing is. Such a character would be cut off (NUL) or read differently by
// the programs that the text is passed on to.
inline std::string controlCharacterProblem(const std::string &text, bool tabAllowed = true)
{
    constexpr unsigned firstPrintable = 0x20;
    constexpr unsigned deleteCharacter = 0x7f;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c >= firstPrintable && c != deleteCharacter) || (tabAllowed && c == '\t'))
            continue;
        std::string name;
        if (c == 0)
            name = "a NUL character";
        else if (c == '\r')
            name = "a carriage return";
        else if (c == '\n')
            name = "a line feed";
        else {
            constexpr std::string_view hexDigits = "0123456789abcdef";
            name = std::string("a control character (0x") + hexDigits[c >> 4U] + hexDigits[c & 0xfU] + ")";
        }
        return name + " at position " + std::to_string(i + 1);
    }
    return std::string();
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
