// Stand-in for the Windows command interpreter as Miralto drives it: command
// lines arrive on standard input, and the interpreter echoes each after a
// prompt, runs it and ends at the end of its input.
//
// Understood: "chcp" and "chcp N"; "A && B" (B only when A succeeded); programs
// named by a path (a first word in double quotes may hold blanks) and the bare
// word netsh, which is the netsh stand-in beside this program. Programs run
// directly, never through a shell, and nothing from outside (no PATH search, no
// variables) changes which program runs or what it is given. Words split at
// blanks; double quotes group and are removed. Characters that the real
// interpreter would treat as pipes or redirections are refused outside quotes.
#include "standincommon.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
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

using Words = std::vector<std::string>;

// Splits a line into commands joined by "&&", each a list of words. False, with
// the reason in error, for what this stand-in does not run as the real one would.
bool parseLine(const std::string &line, std::vector<Words> *commands, std::string *error)
{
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
        if (c == '\0') {
            *error = "The syntax of the command is incorrect.";
            return false;
        }
        if (c == '"') {
            inQuotes = !inQuotes;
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
        } else if (c == '&' || c == '|' || c == '<' || c == '>' || c == '^') {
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
    if (words.size() == 2) {
        const std::string &requested = words[1];
        const bool digits = !requested.empty() && requested.size() <= 5 &&
                requested.find_first_not_of("0123456789") == std::string::npos;
        if (!digits || std::stoul(requested) == 0 || std::stoul(requested) > 65535) {
            std::cerr << "Invalid code page" << std::endl;
            return false;
        }
        number = std::to_string(std::stoul(requested));
    } else if (words.size() > 2) {
        std::cerr << "Parameter format not correct - " << words[2] << std::endl;
        return false;
    }
    std::cout << "Active code page: " << number << std::endl;
    return true;
}

// A word with a slash is a path (relative to the current folder or absolute);
// netsh is the stand-in beside this program; nothing else is looked up.
std::string programPath(const std::string &word)
{
    if (word.find('/') != std::string::npos)
        return word;
    if (lowerCase(word) == "netsh")
        return ownFolder() + "/netsh";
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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::cout.flush();
    pid_t pid = 0;
    const int spawnError = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError == ENOENT) {
        std::cerr << '\'' << words[0] << notRecognised << std::endl;
        return false;
    }
    if (spawnError != 0) {
        std::cerr << words[0] << ": " << std::strerror(spawnError) << std::endl;
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
