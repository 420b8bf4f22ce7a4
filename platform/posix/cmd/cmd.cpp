// Stand-in for the Windows command interpreter as Miralto drives it: command
// lines arrive on standard input, and the interpreter echoes each after a
// prompt, runs it and ends at the end of its input.
//
// Understood: "chcp" and "chcp N"; "A && B" (B only when A succeeded); programs
// named by a path (a first word in double quotes may hold blanks), the bare
// word netsh, which is the netsh stand-in beside this program, and a bare name
// of a file in the current folder (as Windows' interpreter finds a program
// there). Programs run directly, never through a shell, and nothing from
// outside (no PATH search, no variables) changes which program runs or what it
// is given. Words split at
// blanks; double quotes group and are removed. Characters that the real
// interpreter would treat as pipes or redirections are refused outside quotes,
// and so is a line that holds a control character other than a tab.
#include "childprocess.h"
#include "commandline.h"
#include "standincommon.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view banner = "Miralto command interpreter stand-in [POSIX]";
constexpr std::string_view notRecognised = "' is not recognized as an internal or external command,\n"
                                           "operable program or batch file.";

std::string ownFolder()
{
    std::array<char, PATH_MAX> path {};
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0)
        return ".";
    const std::string exe(path.data(), static_cast<std::size_t>(length));
    return exe.substr(0, exe.rfind('/'));
}

std::string currentFolder()
{
    std::array<char, PATH_MAX> path {};
    return getcwd(path.data(), path.size()) ? std::string(path.data()) : std::string("?");
}

// The console's code page, which only chcp shows.
class CodePage
{
public:
    // chcp, or chcp N.
    bool change(const Words &words);

private:
    std::string number = "65001";
};

bool CodePage::change(const Words &words)
{
    std::string requested;
    std::string error;
    if (!requestedCodePage(words, &requested, &error)) {
        std::cerr << error << std::endl;
        return false;
    }
    if (!requested.empty())
        number = requested;
    std::cout << "Active code page: " << number << std::endl;
    return true;
}

// A word with a slash is a path (relative to the current folder or absolute);
// netsh is the stand-in beside this program; any other word is a file in the
// current folder or nothing.
std::string programPath(const std::string &word)
{
    if (word.find('/') != std::string::npos)
        return word;
    if (lowerCase(word) == "netsh")
        return ownFolder() + "/netsh";
    struct stat file
    {
    };
    if (stat(word.c_str(), &file) == 0 && S_ISREG(file.st_mode))
        return "./" + word;
    return std::string();
}

bool runProgram(const Words &words)
{
    const std::string path = programPath(words[0]);
    if (path.empty()) {
        std::cerr << '\'' << words[0] << notRecognised << std::endl;
        return false;
    }
    Words arguments = words;
    std::vector<char *> argv = execList(arguments);

    // The program gets no share of the interpreter's input: that holds the
    // command lines still to come.
    const ChildRun run = spawnAndWait(path, argv.data(), environ);
    if (run.failure == ChildRun::Spawn && run.error == ENOENT) {
        std::cerr << '\'' << words[0] << notRecognised << std::endl;
        return false;
    }
    if (run.failure == ChildRun::Spawn) {
        std::cerr << words[0] << ": " << std::strerror(run.error) << std::endl;
        return false;
    }
    return run.exitedWithZero();
}

bool runCommand(const Words &words, CodePage *codePage)
{
    if (lowerCase(words[0]) == "chcp")
        return codePage->change(words);
    return runProgram(words);
}

} // namespace

int main()
{
    std::cout << banner << "\n\n";
    CodePage codePage;
    bool succeeded = true;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::cout << currentFolder() << '>' << line << std::endl;

        std::vector<Words> commands;
        std::string error;
        if (!parseLine(line, &commands, &error)) {
            std::cerr << error << std::endl;
            succeeded = false;
        } else if (!commands.front().empty()) {
            for (const Words &command : commands) {
                succeeded = runCommand(command, &codePage);
                if (!succeeded)
                    break;
            }
        }
        std::cout << std::endl;
    }
    std::cout << currentFolder() << '>' << std::flush;
    return succeeded ? 0 : 1;
}
