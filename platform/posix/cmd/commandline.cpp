/*
 * Splits a command line into words in one pass over its characters, and checks the number given to
 * chcp. Nothing is run here: a refusal comes back as false with its reason, and the caller must
 * test that result first, since parseLine may have stored some commands by then. main() runs the
 * lists in order and stops at the first failure.
 */
#include "commandline.h"

#include "standincommon.h"

namespace {

bool isSpecial(char c)
{
    return c == '&' || c == '|' || c == '<' || c == '>' || c == '^';
}

} // namespace

bool parseLine(const std::string &line, std::vector<Words> *commands, std::string *error)
{
    const std::string control = controlCharacterProblem(line);
    if (!control.empty()) {
        *error = "The command line holds " + control + "; it is not run.";
        return false;
    }
    // One empty command is there from the start, so back() is valid and a blank line gives one
    // empty list, which main() skips.
    commands->assign(1, Words());
    std::string word;
    bool inWord = false;
    bool inQuotes = false;
    auto endWord = [&]() {
        if (inWord)
            commands->back().push_back(word);
        word.clear();
        inWord = false;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            inQuotes = !inQuotes;
            // A quote alone starts a word, so "" yields an empty word and a"b c"d the single word
            // ab cd.
            inWord = true;
        } else if (inQuotes) {
            word += c;
        } else if (isBlank(c)) {
            endWord();
        } else if (c == '&' && i + 1 < line.size() && line[i + 1] == '&') {
            endWord();
            if (commands->back().empty()) {
                *error = "&& was unexpected at this time.";
                return false;
            }
            commands->emplace_back();
            ++i;
        } else if (isSpecial(c)) {
            *error = std::string(1, c) + " outside double quotes is not supported by this stand-in.";
            return false;
        } else {
            word += c;
            inWord = true;
        }
    }
    endWord();
    if (commands->size() > 1 && commands->back().empty()) {
        *error = "The syntax of the command is incorrect.";
        return false;
    }
    return true;
}

bool requestedCodePage(const Words &words, std::string *codePage, std::string *error)
{
    codePage->clear();
    if (words.size() > 2) {
        *error = "Parameter format not correct - " + words[2];
        return false;
    }
    if (words.size() < 2)
        return true;
    const std::string &requested = words[1];
    constexpr std::size_t maxDigits = 5;
    constexpr unsigned long maxCodePage = 65535;
    // At most five digits keep std::stoul within range; 99999 passes here and fails the limit
    // below, while 00437 comes back as 437.
    const bool digits = !requested.empty() && requested.size() <= maxDigits &&
            requested.find_first_not_of("0123456789") == std::string::npos;
    const unsigned long number = digits ? std::stoul(requested) : 0;
    if (number == 0 || number > maxCodePage) {
        *error = "Invalid code page";
        return false;
    }
    *codePage = std::to_string(number);
    return true;
}
