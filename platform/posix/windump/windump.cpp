// WinDump.exe for Linux: the capture program that Miralto drives, on libpcap.
//
//   WinDump.exe -D                           list the capture devices, "N.name (description)"
//   WinDump.exe -e -vv -n -i N -l FILTER     capture on device N, one line per frame
//   WinDump.exe -r FILE [FILTER]             read frames from a pcap file instead
//
// Devices are numbered from 1 in libpcap's order. "-i N" may be one argument.
// -e, -v, -vv, -n and -l are accepted; the output is always the link-level
// header followed by a short text, every line flushed at once. ARP (RFC 826)
// comes in the classic form that Miralto's device list reads:
//   08:54:25.767362 b4:b5:2f:83:91:58 > ff:ff:ff:ff:ff:ff, ethertype ARP (0x0806), length 42: arp who-has 192.168.0.10
//   tell 192.168.0.10
//   ... arp reply 192.168.0.10 is-at b4:b5:2f:83:91:58
// whatever the target hardware address of a request holds (zero, broadcast, own).
//
// A filter that does not compile puts libpcap's error on standard error and
// ends with status 1. The program ends with its parent and when its output is
// closed. Capturing needs CAP_NET_RAW. An argument that holds a control character
// (a tab aside, in the filter) is refused with the reason and status 1.
#include "captureoptions.h"
#include "frameprinter.h"

#include <pcap/pcap.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view programName = "WinDump.exe";

constexpr int snapLength = 262144;
constexpr int bufferTimeoutMs = 100;
constexpr int outputCheckMs = 500;

using ErrorBuffer = std::array<char, PCAP_ERRBUF_SIZE>;

void print(FILE *stream, const std::string &text)
{
    std::fputs(text.c_str(), stream);
}

[[noreturn]] void fail(const std::string &message)
{
    print(stderr, std::string(programName) + ": " + message + "\n");
    std::exit(1);
}

// Prints every frame that is waiting; false once a capture file has ended.
bool printWaitingFrames(pcap_t *capture, int linkType)
{
    for (;;) {
        struct pcap_pkthdr *header = nullptr;
        const u_char *data = nullptr;
        const int status = pcap_next_ex(capture, &header, &data);
        if (status == 0)
            return true;
        if (status == PCAP_ERROR_BREAK)
            return false;
        if (status != 1)
            fail(pcap_geterr(capture));
        const std::string line = frameText(linkType, *header, data) + "\n";
        // A reader that went away ends the program.
        if (std::fputs(line.c_str(), stdout) == EOF || std::fflush(stdout) == EOF)
            std::exit(0);
    }
}

// The capture devices in libpcap's order, as name and description.
std::vector<std::pair<std::string, std::string>> captureDevices()
{
    ErrorBuffer error {};
    pcap_if_t *devices = nullptr;
    if (pcap_findalldevs(&devices, error.data()) != 0)
        fail(error.data());
    std::vector<std::pair<std::string, std::string>> found;
    for (const pcap_if_t *device = devices; device; device = device->next)
        found.emplace_back(device->name, device->description ? device->description : "");
    pcap_freealldevs(devices);
    return found;
}

int listDevices()
{
    const auto devices = captureDevices();
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const std::string &description = devices[i].second;
        print(stdout,
              std::to_string(i + 1) + "." + devices[i].first +
                      (description.empty() ? std::string() : " (" + description + ")") + "\n");
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// The device named by its number in the listing, or by its name.
std::string deviceName(const std::string &selector)
{
    if (selector.empty() || selector.find_first_not_of("0123456789") != std::string::npos)
        return selector;
    const unsigned long number = std::strtoul(selector.c_str(), nullptr, 10);
    const auto devices = captureDevices();
    if (number < 1 || number > devices.size())
        fail("Invalid adapter index");
    return devices[number - 1].first;
}

void applyFilter(pcap_t *capture, const std::string &filter, bpf_u_int32 netmask)
{
    struct bpf_program program
    {
    };
    if (pcap_compile(capture, &program, filter.c_str(), 1, netmask) != 0)
        fail(pcap_geterr(capture));
    if (pcap_setfilter(capture, &program) != 0)
        fail(pcap_geterr(capture));
    pcap_freecode(&program);
}

pcap_t *openDevice(const std::string &device, const std::string &filter)
{
    ErrorBuffer error {};
    pcap_t *capture = pcap_create(device.c_str(), error.data());
    if (!capture)
        fail(error.data());
    pcap_set_snaplen(capture, snapLength);
    pcap_set_promisc(capture, 1);
    pcap_set_timeout(capture, bufferTimeoutMs);
    // Without it libpcap holds frames until its buffer timeout runs out.
    pcap_set_immediate_mode(capture, 1);
    const int status = pcap_activate(capture);
    if (status < 0)
        fail(device + ": " + pcap_statustostr(status) + " (" + pcap_geterr(capture) + ")");

    bpf_u_int32 network = 0;
    bpf_u_int32 netmask = PCAP_NETMASK_UNKNOWN;
    if (pcap_lookupnet(device.c_str(), &network, &netmask, error.data()) != 0)
        netmask = PCAP_NETMASK_UNKNOWN;
    applyFilter(capture, filter, netmask);
    if (pcap_setnonblock(capture, 1, error.data()) != 0)
        fail(error.data());
    return capture;
}

int captureLive(const std::string &device, const std::string &filter)
{
    pcap_t *capture = openDevice(device, filter);
    const int linkType = pcap_datalink(capture);
    const int selectable = pcap_get_selectable_fd(capture);
    if (selectable < 0)
        fail("device cannot be waited on");

    // Wait for frames and for the reader going away at the same time.
    std::array<pollfd, 2> watched {{{selectable, POLLIN, 0}, {STDOUT_FILENO, 0, 0}}};
    while ((watched[1].revents & (POLLERR | POLLHUP | POLLNVAL)) == 0) {
        if (poll(watched.data(), watched.size(), outputCheckMs) < 0 && errno != EINTR)
            fail(std::strerror(errno));
        printWaitingFrames(capture, linkType);
    }
    pcap_close(capture);
    return 0;
}

int readFile(const std::string &path, const std::string &filter)
{
    ErrorBuffer error {};
    pcap_t *capture = pcap_open_offline(path.c_str(), error.data());
    if (!capture)
        fail(error.data());
    applyFilter(capture, filter, PCAP_NETMASK_UNKNOWN);
    const int linkType = pcap_datalink(capture);
    while (printWaitingFrames(capture, linkType)) { }
    pcap_close(capture);
    return 0;
}

// The program must never outlive the one that started it.
void endWithParent()
{
    const pid_t parent = getppid();
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): prctl is the kernel's interface for this
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0)
        fail(std::strerror(errno));
    // The parent may have ended before the request was in place, even before
    // it was first asked for: then this process already belongs to init.
    if (getppid() != parent || parent == 1)
        std::exit(1);
}

[[noreturn]] void usage()
{
    const std::string name(programName);
    print(stderr,
          "usage: " + name + " -D\n       " + name + " [-e] [-v[v]] [-n] [-l] -i N [FILTER...]\n       " + name +
                  " [-e] [-v[v]] [-n] [-l] -r FILE [FILTER...]\n");
    std::exit(1);
}

} // namespace

int main(int argc, char *argv[])
{
    endWithParent();
    // A closed output ends the program, even when the parent ignored SIGPIPE.
    std::signal(SIGPIPE, SIG_DFL);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic): main's argument vector
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    Options options;
    std::string error;
    if (!parseArguments(arguments, &options, &error)) {
        if (error.empty())
            usage();
        fail(error);
    }
    if (options.list)
        return listDevices();
    if (!options.file.empty())
        return readFile(options.file, options.filter);
    return captureLive(deviceName(options.device), options.filter);
}
