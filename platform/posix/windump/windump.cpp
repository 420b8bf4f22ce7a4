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
// closed. Capturing needs CAP_NET_RAW.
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

constexpr std::size_t etherHeaderLength = 14;
constexpr std::size_t etherAddressLength = 6;
constexpr std::uint16_t etherTypeIpv4 = 0x0800;
constexpr std::uint16_t etherTypeArp = 0x0806;
constexpr std::uint16_t etherTypeVlan = 0x8100;
constexpr std::uint16_t etherTypeIpv6 = 0x86dd;
// Smaller values in the type field are an 802.3 length.
constexpr std::uint16_t etherTypeMinimum = 0x0600;

// RFC 826: the fixed part (ar$hrd, ar$pro, ar$hln, ar$pln, ar$op), then the
// sender and target hardware and protocol addresses.
constexpr std::size_t arpFixedLength = 8;
constexpr std::uint16_t arpHardwareEthernet = 1;
constexpr std::uint8_t arpIpv4Length = 4;
constexpr std::uint16_t arpOpRequest = 1;
constexpr std::uint16_t arpOpReply = 2;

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

std::string padded(long value, std::size_t width)
{
    std::string text = std::to_string(value);
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

std::string hex(unsigned value, int digits)
{
    constexpr std::string_view hexDigits = "0123456789abcdef";
    std::string text;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        text += hexDigits[(value >> static_cast<unsigned>(shift)) & 0xfU];
    return text;
}

// A captured frame, read only through accessors that check its length first.
class Frame
{
public:
    explicit Frame(std::vector<std::uint8_t> captured)
        : bytes(std::move(captured))
    { }

    bool has(std::size_t offset, std::size_t count) const
    {
        return offset <= bytes.size() && count <= bytes.size() - offset;
    }

    bool byteAt(std::size_t offset, std::uint8_t *value) const
    {
        if (!has(offset, 1))
            return false;
        *value = bytes[offset];
        return true;
    }

    bool wordAt(std::size_t offset, std::uint16_t *value) const
    {
        if (!has(offset, 2))
            return false;
        *value = static_cast<std::uint16_t>((bytes[offset] << 8U) | bytes[offset + 1]);
        return true;
    }

    std::string macAt(std::size_t offset) const
    {
        if (!has(offset, etherAddressLength))
            return std::string();
        std::string text;
        for (std::size_t i = 0; i < etherAddressLength; ++i)
            text += (i == 0 ? "" : ":") + hex(bytes[offset + i], 2);
        return text;
    }

    std::string ipv4At(std::size_t offset) const
    {
        if (!has(offset, arpIpv4Length))
            return std::string();
        std::string text;
        for (std::size_t i = 0; i < arpIpv4Length; ++i)
            text += (i == 0 ? "" : ".") + std::to_string(bytes[offset + i]);
        return text;
    }

private:
    std::vector<std::uint8_t> bytes;
};

std::string timeStamp(const struct timeval &time)
{
    const std::time_t seconds = time.tv_sec;
    struct tm local
    {
    };
    localtime_r(&seconds, &local);
    return padded(local.tm_hour, 2) + ":" + padded(local.tm_min, 2) + ":" + padded(local.tm_sec, 2) + "." +
            padded(time.tv_usec, 6);
}

std::string etherTypeName(std::uint16_t type)
{
    switch (type) {
    case etherTypeIpv4:
        return "IPv4";
    case etherTypeArp:
        return "ARP";
    case etherTypeVlan:
        return "802.1Q";
    case etherTypeIpv6:
        return "IPv6";
    default:
        return "Unknown";
    }
}

std::string arpText(const Frame &frame, std::size_t at)
{
    std::uint16_t hardware = 0;
    std::uint16_t protocol = 0;
    std::uint8_t hardwareLength = 0;
    std::uint8_t protocolLength = 0;
    std::uint16_t operation = 0;
    if (!frame.wordAt(at, &hardware) || !frame.wordAt(at + 2, &protocol) || !frame.byteAt(at + 4, &hardwareLength) ||
        !frame.byteAt(at + 5, &protocolLength) || !frame.wordAt(at + 6, &operation))
        return "[|arp]";
    if (hardware != arpHardwareEthernet || protocol != etherTypeIpv4 || hardwareLength != etherAddressLength ||
        protocolLength != arpIpv4Length)
        return "arp, hardware type " + std::to_string(hardware) + ", protocol " + std::to_string(protocol);

    const std::size_t senderMac = at + arpFixedLength;
    const std::size_t senderIp = senderMac + etherAddressLength;
    const std::size_t targetIp = senderIp + arpIpv4Length + etherAddressLength;
    if (!frame.has(senderMac, targetIp + arpIpv4Length - senderMac))
        return "[|arp]";
    if (operation == arpOpRequest)
        return "arp who-has " + frame.ipv4At(targetIp) + " tell " + frame.ipv4At(senderIp);
    if (operation == arpOpReply)
        return "arp reply " + frame.ipv4At(senderIp) + " is-at " + frame.macAt(senderMac);
    return "arp, operation " + std::to_string(operation);
}

// One line per frame: time, link-level header, then what the frame carries.
std::string frameText(int linkType, const struct pcap_pkthdr &header, const Frame &frame)
{
    const std::string time = timeStamp(header.ts);
    const std::string length = std::to_string(header.len);
    if (linkType != DLT_EN10MB)
        return time + " link-type " + std::to_string(linkType) + ", length " + length;

    std::uint16_t type = 0;
    if (!frame.has(0, etherHeaderLength) || !frame.wordAt(2 * etherAddressLength, &type))
        return time + " [|ether]";
    const std::string addresses = frame.macAt(etherAddressLength) + " > " + frame.macAt(0);
    if (type < etherTypeMinimum)
        return time + " " + addresses + ", 802.3, length " + length + ": frame not decoded";
    const std::string body = type == etherTypeArp ? arpText(frame, etherHeaderLength) : "frame not decoded";
    return time + " " + addresses + ", ethertype " + etherTypeName(type) + " (0x" + hex(type, 4) + "), length " +
            length + ": " + body;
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
        // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic): libpcap gives the frame as start and length
        const Frame frame(std::vector<std::uint8_t>(data, data + header->caplen));
        const std::string line = frameText(linkType, *header, frame) + "\n";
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
    bool list = false;
    std::string device;
    std::string file;
    std::string filter;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (!filter.empty() || argument.empty() || argument[0] != '-') {
            filter += (filter.empty() ? "" : " ") + argument;
        } else if (argument == "-D") {
            list = true;
        } else if (argument == "-e" || argument == "-n" || argument == "-l" || argument == "-v" || argument == "-vv" ||
                   argument == "-vvv") {
            // The output is always the same; these are taken for compatibility.
        } else if (argument.compare(0, 2, "-i") == 0 || argument.compare(0, 2, "-r") == 0) {
            std::string value = argument.substr(2);
            value.erase(0, value.find_first_not_of(' '));
            if (value.empty()) {
                if (++i == arguments.size())
                    usage();
                value = arguments[i];
            }
            (argument[1] == 'i' ? device : file) = value;
        } else if (argument == "--") {
            for (++i; i < arguments.size(); ++i)
                filter += (filter.empty() ? "" : " ") + arguments[i];
        } else {
            usage();
        }
    }

    if (list)
        return listDevices();
    if (!file.empty())
        return readFile(file, filter);
    if (device.empty())
        usage();
    return captureLive(deviceName(device), filter);
}
