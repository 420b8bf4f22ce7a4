// A scripted stand-in for the capture program, for the tests of the capture wrapper, the window and miralto-cli.
//
// "WinDump.exe -D" prints the file listing.txt from the program's own folder.
// "WinDump.exe ... FILTER" plays a script: FILTER itself when it is an absolute
// path (the wrapper's tests pass scripts as filters), otherwise script.txt in
// the program's own folder (for callers that build real filters). It records
// its arguments (SCRIPT.args, one a line) and its process id (SCRIPT.pid),
// then plays the script, if it exists, line by line:
//   write TEXT        write TEXT at once, in one write; \n \r \t \\ \xHH escapes
//   error TEXT        write TEXT (escapes as above) to standard error
//   await NAME        wait until the file NAME exists beside the script
//   flood COUNT TEXT  write TEXT and a line feed COUNT times, as fast as it can
//   repeat COUNT TEXT write TEXT COUNT times without a line feed, in many writes
//   announce COUNT TIMES  the announcements of COUNT devices (MAC 00:11:22 and
//                     the device's number from 1, address 10.x.y.z of the same
//                     number), all of them TIMES over, as fast as it can
//   exit CODE         end with that exit status
// and after the last step sleeps until it is killed. It never ends by itself
// when its parent ends: the wrapper has to end it.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string folderOf(const std::string &path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool fileExists(const std::string &path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0;
}

std::string unescape(const std::string &text)
{
    std::string bytes;
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes += text[i];
            continue;
        }
        const char code = text[++i];
        if (code == 'n')
            bytes += '\n';
        else if (code == 'r')
            bytes += '\r';
        else if (code == 't')
            bytes += '\t';
        else if (code == 'x' && i + 2 < text.size()) {
            bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            bytes += code;
    }
    return bytes;
}

void writeAll(const std::string &bytes, int descriptor = STDOUT_FILENO)
{
    std::string_view rest(bytes);
    while (!rest.empty()) {
        const ssize_t written = ::write(descriptor, rest.data(), rest.size());
        if (written <= 0)
            std::exit(2);
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The line the capture program prints for device number's announcement.
std::string announcement(long number)
{
    std::array<char, 160> line {};
    const auto byte = [number](int shift) { return static_cast<unsigned>((number >> shift) & 0xff); };
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): a fixed format, checked by the compiler
    std::snprintf(line.data(), line.size(),
                  "08:54:25.767362 00:11:22:%02x:%02x:%02x > ff:ff:ff:ff:ff:ff, ethertype ARP (0x0806), length 42: "
                  "arp who-has 10.%u.%u.%u tell 10.%u.%u.%u\n",
                  byte(16), byte(8), byte(0), byte(16), byte(8), byte(0), byte(16), byte(8), byte(0));
    return line.data();
}

void sleepForever()
{
    for (;;)
        ::pause();
}

int printListing(const std::string &program)
{
    std::ifstream listing(folderOf(program) + "/listing.txt", std::ios::binary);
    std::ostringstream content;
    content << listing.rdbuf();
    writeAll(content.str());
    return 0;
}

void playScript(const std::string &scriptPath)
{
    std::ifstream script(scriptPath);
    const std::string folder = folderOf(scriptPath);
    std::string line;
    while (std::getline(script, line)) {
        const std::string::size_type blank = line.find(' ');
        const std::string step = line.substr(0, blank);
        const std::string argument = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        if (step == "write") {
            writeAll(unescape(argument));
        } else if (step == "error") {
            writeAll(unescape(argument), STDERR_FILENO);
        } else if (step == "await") {
            std::string awaited = folder;
            awaited.append(1, '/').append(argument);
            while (!fileExists(awaited))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } else if (step == "flood" || step == "repeat") {
            std::istringstream fields(argument);
            long count = 0;
            fields >> count;
            std::string text;
            std::getline(fields >> std::ws, text);
            if (step == "flood")
                text += '\n';
            std::string block;
            for (long i = 0; i < count; ++i) {
                block += text;
                if (block.size() > 60000) {
                    writeAll(block);
                    block.clear();
                }
            }
            writeAll(block);
        } else if (step == "announce") {
            std::istringstream fields(argument);
            long count = 0;
            long times = 1;
            fields >> count >> times;
            std::string block;
            for (long round = 0; round < times; ++round) {
                for (long device = 1; device <= count; ++device) {
                    block += announcement(device);
                    if (block.size() > 60000) {
                        writeAll(block);
                        block.clear();
                    }
                }
            }
            writeAll(block);
        } else if (step == "exit") {
            std::exit(std::atoi(argument.c_str()));
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic): main's argument vector
    const std::vector<std::string> arguments(argv, argv + argc);
    if (arguments.size() == 2 && arguments[1] == "-D")
        return printListing(arguments[0]);
    if (arguments.size() < 2)
        return 1;

    const std::string &filter = arguments.back();
    const std::string script = !filter.empty() && filter[0] == '/' ? filter : folderOf(arguments[0]) + "/script.txt";
    {
        std::ofstream record(script + ".args.tmp");
        for (std::size_t i = 1; i < arguments.size(); ++i)
            record << arguments[i] << '\n';
        std::ofstream pid(script + ".pid.tmp");
        pid << ::getpid() << '\n';
    }
    // Renamed into place so that a reader never sees half a file.
    std::rename((script + ".args.tmp").c_str(), (script + ".args").c_str());
    std::rename((script + ".pid.tmp").c_str(), (script + ".pid").c_str());

    if (fileExists(script))
        playScript(script);
    sleepForever();
}
