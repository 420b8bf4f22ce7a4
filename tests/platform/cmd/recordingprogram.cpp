// A program for the command interpreter stand-in's tests to run. It appends one
// line to the file named by RECORDING_LOG: each argument in brackets, then how
// many bytes it could read from its standard input. It prints "ran" and exits
// with status 1 when its first argument is "fail", 0 otherwise.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char *argv[])
{
    const char *logPath = std::getenv("RECORDING_LOG");
    if (!logPath) {
        std::cerr << "recordingprogram: RECORDING_LOG is not set\n";
        return 2;
    }
    const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::ofstream log(logPath, std::ios::binary | std::ios::app);
    for (const std::string &argument : arguments)
        log << '[' << argument << ']';
    log << " stdin:" << input.size() << '\n';
    std::cout << "ran\n";
    return !arguments.empty() && arguments.front() == "fail" ? 1 : 0;
}
