// The command interpreter stand-in's input, read line by line as it reads it.
// Properties: a line that is run yields words without control characters (a
// tab aside) or double quotes, no empty command between "&&"; a code page
// that chcp takes is a number from 1 to 65535 as chcp shows it.
#include "commandline.h"
#include "fuzzcheck.h"

#include <sstream>
#include <string>

namespace {

void checkCommand(const Words &words)
{
    for (const std::string &word : words)
        fuzzCheck(isPlainText(word) && word.find('"') == std::string::npos,
                  "a word that is run holds no control character and no double quote");
    if (words.empty())
        return;
    std::string codePage;
    std::string error;
    if (!requestedCodePage(words, &codePage, &error)) {
        fuzzCheck(!error.empty(), "a refused code page says why");
        return;
    }
    if (codePage.empty())
        return;
    fuzzCheck(codePage.size() <= 5 && codePage.front() != '0' &&
                      codePage.find_first_not_of("0123456789") == std::string::npos && std::stoul(codePage) <= 65535,
              "a code page taken is a number from 1 to 65535 without leading zeros");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the fuzzer's bytes as text
    std::istringstream input(std::string(reinterpret_cast<const char *>(data), size));
    for (std::string line; std::getline(input, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<Words> commands;
        std::string error;
        if (!parseLine(line, &commands, &error)) {
            fuzzCheck(!error.empty(), "a refused line says why");
            continue;
        }
        fuzzCheck(!commands.empty(), "a line read gives at least one command");
        for (const Words &command : commands) {
            fuzzCheck(commands.size() == 1 || !command.empty(), "no empty command between &&");
            checkCommand(command);
        }
    }
    return 0;
}
