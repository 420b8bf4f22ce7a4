// Stands in for the command interpreter in Netsh's tests. Every run records what
// it was given and answers from files that the test prepared, all in the folder
// named by FAKE_INTERPRETER_DIR. Run n (counted from 1):
//   stdin-n, args-n   written: its standard input, and its arguments one a line;
//   cwd-n             written: the folder it was started in;
//   answer-n          read:    written to standard output when present;
//   hang-n            read:    when present, the run never ends by itself;
//   spawn-n           read:    when present, the run first starts a program of its
//                              own that writes its process id to child-n and
//                              never ends (as netsh started by the interpreter);
//   error-n           read:    written to standard error when present;
//   status-n          read:    the exit status (a decimal number) when present.
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <spawn.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

const char *const childVariable = "FAKE_INTERPRETER_CHILD";

[[noreturn]] void hang()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

// Starts this program again as the child named by the variable.
bool startChild(const char *program, const fs::path &pidFile)
{
#ifdef _WIN32
    // _putenv keeps its own copy.
    const std::string setting = std::string(childVariable) + "=" + pidFile.string();
    _putenv(setting.c_str());
    return _spawnl(_P_NOWAIT, program, program, nullptr) != -1;
#else
    setenv(childVariable, pidFile.c_str(), 1);
    std::string path(program);
    std::array<char *, 2> arguments {path.data(), nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, path.c_str(), nullptr, nullptr, arguments.data(), environ) == 0;
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    if (const char *pidFile = std::getenv(childVariable)) {
#ifdef _WIN32
        std::ofstream(pidFile) << _getpid();
#else
        std::ofstream(pidFile) << getpid();
#endif
        hang();
    }
#ifdef _WIN32
    // Bytes as they come and go, as the interpreter reads and writes them.
    for (FILE *stream : {stdin, stdout, stderr})
        _setmode(_fileno(stream), _O_BINARY);
#endif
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
    std::ofstream(folder / ("cwd-" + suffix), std::ios::binary) << fs::current_path().string();

    if (fs::exists(folder / ("spawn-" + suffix)) && !startChild(argv[0], folder / ("child-" + suffix)))
        return 3;
    if (fs::exists(folder / ("hang-" + suffix)))
        hang();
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
