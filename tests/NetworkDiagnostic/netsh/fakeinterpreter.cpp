// Stands in for the command interpreter in Netsh's tests. Every run records what
// it was given and answers from files that the test prepared, all in the folder
// named by FAKE_INTERPRETER_DIR. Run n (counted from 1):
//   stdin-n, args-n   written: its standard input, and its arguments one a line;
//   answer-n          read:    written to standard output when present;
//   hang-n            read:    when present, the run never ends by itself;
//   error-n           read:    written to standard error when present;
//   status-n          read:    the exit status (a decimal number) when present.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char *argv[])
{
    const char *folderVariable = std::getenv("FAKE_INTERPRETER_DIR");
    if (!folderVariable) {
        std::cerr << "fakeinterpreter: FAKE_INTERPRETER_DIR is not set\n";
        return 2;
    }
    const fs::path folder(folderVariable);
    int run = 1;
    while (fs::exists(folder / ("stdin-" + std::to_string(run))))
        ++run;
    const std::string suffix = std::to_string(run);

    const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::ofstream(folder / ("stdin-" + suffix), std::ios::binary) << input;
    std::ofstream args(folder / ("args-" + suffix), std::ios::binary);
    for (const std::string &argument : std::vector<std::string>(argv + 1, argv + argc))
        args << argument << '\n';
    args.close();

    if (fs::exists(folder / ("hang-" + suffix))) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
    std::ifstream answer(folder / ("answer-" + suffix), std::ios::binary);
    if (answer)
        std::cout << answer.rdbuf();
    std::ifstream error(folder / ("error-" + suffix), std::ios::binary);
    if (error)
        std::cerr << error.rdbuf();
    int status = 0;
    std::ifstream(folder / ("status-" + suffix)) >> status;
    return status;
}
