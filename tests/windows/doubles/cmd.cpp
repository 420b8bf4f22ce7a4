// Double of Windows' command interpreter for the Wine gate, as Miralto drives
// it: command lines arrive on standard input, and, as Windows' cmd does with
// piped input (Wine's own does not), each is echoed after the prompt
// "C:\folder>", run, and followed by a blank line; the end of the input ends
// it with the last command's exit status.
//
// Understood: "chcp" and "chcp N" ("Active code page: N", 850 at the start as
// on a German PC); "A && B" (B only when A succeeded); a program named by a
// path (a first word in double quotes may hold blanks) or by a bare name found
// in the current folder or on PATH (".exe" added when the name has no
// extension). The rest of the command is the program's command line as
// written.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void write(const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string currentFolder()
{
    char folder[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    return length > 0 && length < MAX_PATH ? std::string(folder, length) : std::string("?");
}

std::string trimmed(const std::string &text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string lowerCase(std::string text)
{
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The commands of "A && B && ...", split outside double quotes.
std::vector<std::string> commandsOf(const std::string &line)
{
    std::vector<std::string> commands;
    std::string command;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        if (!quoted && line.compare(i, 2, "&&") == 0) {
            commands.push_back(trimmed(command));
            command.clear();
            ++i;
            continue;
        }
        command += line[i];
    }
    commands.push_back(trimmed(command));
    return commands;
}

// The first word without its double quotes, and what follows it.
void splitFirstWord(const std::string &command, std::string *word, std::string *rest)
{
    std::size_t end = 0;
    if (!command.empty() && command[0] == '"') {
        end = command.find('"', 1);
        end = end == std::string::npos ? command.size() : end + 1;
        *word = command.substr(1, end - 2);
    } else {
        end = command.find_first_of(" \t");
        end = end == std::string::npos ? command.size() : end;
        *word = command.substr(0, end);
    }
    *rest = trimmed(command.substr(end));
}

// A bare name, as cmd looks it up: the current folder first, then the
// folders of PATH; ".exe" is added when the name has no extension.
std::string foundProgram(const std::string &word)
{
    const std::string name = word.find('.') == std::string::npos ? word + ".exe" : word;
    std::string folders = currentFolder();
    if (const char *path = std::getenv("PATH"))
        folders += std::string(";") + path;
    char found[MAX_PATH] = {};
    const DWORD length = SearchPathA(folders.c_str(), name.c_str(), nullptr, MAX_PATH, found, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(found, length) : std::string();
}

class Interpreter
{
public:
    // The command's exit status.
    DWORD run(const std::string &command);

private:
    DWORD changeCodePage(const std::string &requested);
    DWORD runProgram(const std::string &word, const std::string &command);

    std::string codePage = "850";
};

DWORD Interpreter::run(const std::string &command)
{
    std::string word;
    std::string rest;
    splitFirstWord(command, &word, &rest);
    if (lowerCase(word) == "chcp")
        return changeCodePage(rest);
    return runProgram(word, command);
}

DWORD Interpreter::changeCodePage(const std::string &requested)
{
    if (!requested.empty()) {
        if (requested.find_first_not_of("0123456789") != std::string::npos) {
            write("Parameter format not correct - " + requested + "\r\n");
            return 1;
        }
        codePage = requested;
    }
    write("Active code page: " + codePage + "\r\n");
    return 0;
}

DWORD Interpreter::runProgram(const std::string &word, const std::string &command)
{
    std::string path = word;
    if (word.find_first_of("\\/:") == std::string::npos)
        path = foundProgram(word);
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        write("'" + word +
              "' is not recognized as an internal or external command,\r\n"
              "operable program or batch file.\r\n");
        return 9009;
    }

    // The program gets no share of the interpreter's input: that holds the
    // command lines still to come.
    SECURITY_ATTRIBUTES inheritable {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE nul = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                             nullptr);
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    SetHandleInformation(error, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    STARTUPINFOA startup {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION process {};
    std::vector<char> commandLine(command.begin(), command.end());
    commandLine.push_back('\0');
    const BOOL started = CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &process);
    CloseHandle(nul);
    if (!started) {
        write("'" + word + "' could not be started: error " + std::to_string(GetLastError()) + "\r\n");
        return 1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

} // namespace

int main()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    write("Miralto command interpreter double [Windows]\r\n\r\n");
    Interpreter interpreter;
    DWORD status = 0;
    std::string line;
    int c = 0;
    bool more = true;
    while (more) {
        c = std::fgetc(stdin);
        more = c != EOF;
        if (more && c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        if (!more && line.empty())
            break;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        write(currentFolder() + ">" + line + "\r\n");
        if (!trimmed(line).empty()) {
            for (const std::string &command : commandsOf(line)) {
                status = interpreter.run(command);
                if (status != 0)
                    break;
            }
        }
        write("\r\n");
        line.clear();
    }
    write(currentFolder() + ">");
    return static_cast<int>(status);
}
