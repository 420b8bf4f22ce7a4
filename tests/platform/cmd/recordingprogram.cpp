// A program for the command interpreter stand-in's tests to run. It appends one
// line to the file named by RECORDING_LOG: each argument in brackets, then how
// many bytes it could read from its standard input. It prints "ran" and exits
// with status 1 when its first argument is "fail", 0 otherwise.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char *argv[])
{
    const char *logPath = std::getenv("RECORDING_LOG");
    if (!logPath) {
        std::cerr << "recordingprogram: RECORDING_LOG is not set\n";
        return 2;
    }
    const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::ofstream log(logPath, std::ios::binary | std::ios::app);
    for (int i = 1; i < argc; ++i)
        log << '[' << argv[i] << ']';
    log << " stdin:" << input.size() << '\n';
    std::cout << "ran\n";
    return argc > 1 && std::strcmp(argv[1], "fail") == 0 ? 1 : 0;
}
