// Double of netsh for the Wine gate (Wine's own netsh prints nothing and
// changes nothing). Every call is handed to the gate through the folder that
// MIRALTO_NETSH_RECORD names (a Windows path):
// - calls.txt gets a line with the call's arguments;
// - N.script keeps the exact bytes of the script given with -f (N counts the
//   calls from 1);
// - N.request holds the arguments, the script as "-f N.script"; the gate runs
//   them with the Linux netsh stand-in inside its network namespace, so that
//   the address really changes, and answers with N.output and N.status.
// The double prints the output and exits with the status; without an answer
// within 7 s it fails.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

const DWORD answerWaitMs = 7000;
const DWORD answerPollMs = 20;

bool readFile(const std::string &path, std::string *bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

bool writeFile(const std::string &path, const std::string &bytes, std::ios::openmode mode = std::ios::trunc)
{
    std::ofstream file(path, std::ios::binary | std::ios::out | mode);
    file << bytes;
    file.close();
    return !file.fail();
}

int callCount(const std::string &calls)
{
    std::string text;
    if (!readFile(calls, &text))
        return 0;
    int lines = 0;
    for (const char c : text)
        lines += c == '\n' ? 1 : 0;
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    _setmode(_fileno(stdout), _O_BINARY);
    const char *folderSetting = std::getenv("MIRALTO_NETSH_RECORD");
    if (!folderSetting) {
        std::fprintf(stderr, "netsh double: MIRALTO_NETSH_RECORD is not set\n");
        return 1;
    }
    const std::string folder = std::string(folderSetting) + "\\";
    const std::string number = std::to_string(callCount(folder + "calls.txt") + 1);

    std::string call;
    std::string request;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        call += (i > 1 ? " " : "") + argument;
        if (argument == "-f" && i + 1 < argc) {
            std::string script;
            if (!readFile(argv[i + 1], &script)) {
                std::printf("The file %s could not be read.\r\n", argv[i + 1]);
                return 1;
            }
            writeFile(folder + number + ".script", script);
            call += std::string(" ") + argv[i + 1];
            request += " -f " + number + ".script";
            ++i;
            continue;
        }
        request += " " + argument;
    }
    writeFile(folder + "calls.txt", call + "\n", std::ios::app);
    // Written whole, then renamed: the gate never sees half a request.
    const std::string requestPath = folder + number + ".request";
    writeFile(requestPath + ".new", request.substr(1) + "\n");
    MoveFileA((requestPath + ".new").c_str(), requestPath.c_str());

    std::string status;
    for (DWORD waited = 0; !readFile(folder + number + ".status", &status) || status.empty(); waited += answerPollMs) {
        if (waited >= answerWaitMs) {
            std::printf("netsh double: no answer to call %s\r\n", number.c_str());
            return 1;
        }
        Sleep(answerPollMs);
    }
    std::string output;
    readFile(folder + number + ".output", &output);
    std::fwrite(output.data(), 1, output.size(), stdout);
    return std::atoi(status.c_str());
}
