// The capture stand-in's command line; the input holds the arguments one
// after another, each ended by a NUL (which no argument can hold).
// Properties: a command line taken asks for something (a listing, a file or a
// device); what it takes holds no control characters (a tab aside, in the
// filter); a refused argument is named.
#include "captureoptions.h"
#include "fuzzcheck.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::string> arguments;
    std::string argument;
    for (std::size_t i = 0; i < size; ++i) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic): the fuzzer's bytes
        const char c = static_cast<char>(data[i]);
        if (c == '\0') {
            arguments.push_back(argument);
            argument.clear();
        } else {
            argument += c;
        }
    }
    if (!argument.empty())
        arguments.push_back(argument);

    Options options;
    std::string error;
    if (!parseArguments(arguments, &options, &error)) {
        fuzzCheck(error.empty() || error.rfind("argument ", 0) == 0, "a refused argument is named");
        return 0;
    }
    fuzzCheck(options.list || !options.file.empty() || !options.device.empty(),
              "a command line taken asks for something");
    fuzzCheck(isPlainText(options.device, false) && isPlainText(options.file, false) &&
                      isPlainText(options.filter, true),
              "what is taken holds no control characters");
    return 0;
}
