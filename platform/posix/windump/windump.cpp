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

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const char *programName = "WinDump.exe";

const int snapLength = 262144;
const int bufferTimeoutMs = 100;
const int outputCheckMs = 500;

const std::size_t etherHeaderLength = 14;
const std::size_t etherAddressLength = 6;
const std::uint16_t etherTypeIpv4 = 0x0800;
const std::uint16_t etherTypeArp = 0x0806;
const std::uint16_t etherTypeVlan = 0x8100;
const std::uint16_t etherTypeIpv6 = 0x86dd;
// Smaller values in the type field are an 802.3 length.
const std::uint16_t etherTypeMinimum = 0x0600;

// RFC 826: the fixed part (ar$hrd, ar$pro, ar$hln, ar$pln, ar$op), then the
// sender and target hardware and protocol addresses.
const std::size_t arpFixedLength = 8;
const std::uint16_t arpHardwareEthernet = 1;
const std::uint8_t arpIpv4Length = 4;
const std::uint16_t arpOpRequest = 1;
const std::uint16_t arpOpReply = 2;

[[noreturn]] void fail(const std::string &message)
{
    std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
    std::exit(1);
}

// A captured frame, read only through accessors that check its length first.
class Frame
{
public:
    Frame(const unsigned char *bytes, std::size_t length)
        : bytes(bytes)
        , length(length)
    { }

    bool has(std::size_t offset, std::size_t count) const { return offset <= length && count <= length - offset; }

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
        *value = static_cast<std::uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
        return true;
    }

    std::string macAt(std::size_t offset) const
    {
        if (!has(offset, etherAddressLength))
            return std::string();
        char text[18];
        std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", bytes[offset], bytes[offset + 1],
                      bytes[offset + 2], bytes[offset + 3], bytes[offset + 4], bytes[offset + 5]);
        return text;
    }

    std::string ipv4At(std::size_t offset) const
    {
        if (!has(offset, arpIpv4Length))
            return std::string();
        char text[16];
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[offset], bytes[offset + 1], bytes[offset + 2],
                      bytes[offset + 3]);
        return text;
    }

private:
    const unsigned char *bytes;
    std::size_t length;
};

std::string timeStamp(const struct timeval &time)
{
    const std::time_t seconds = time.tv_sec;
    struct tm local
    {
    };
    localtime_r(&seconds, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%06ld", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<long>(time.tv_usec));
    return text;
}

const char *etherTypeName(std::uint16_t type)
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
std::string frameText(int linkType, const struct pcap_pkthdr &header, const unsigned char *bytes)
{
    const std::string time = timeStamp(header.ts);
    const std::string length = std::to_string(header.len);
    if (linkType != DLT_EN10MB)
        return time + " link-type " + std::to_string(linkType) + ", length " + length;

    const Frame frame(bytes, header.caplen);
    std::uint16_t type = 0;
    if (!frame.has(0, etherHeaderLength) || !frame.wordAt(2 * etherAddressLength, &type))
        return time + " [|ether]";
    const std::string addresses = frame.macAt(etherAddressLength) + " > " + frame.macAt(0);
    if (type < etherTypeMinimum)
        return time + " " + addresses + ", 802.3, length " + length + ": frame not decoded";

    char typeText[40];
    std::snprintf(typeText, sizeof typeText, ", ethertype %s (0x%04x)", etherTypeName(type), type);
    const std::string body = type == etherTypeArp ? arpText(frame, etherHeaderLength) : "frame not decoded";
    return time + " " + addresses + typeText + ", length " + length + ": " + body;
}

void printFrame(unsigned char *user, const struct pcap_pkthdr *header, const unsigned char *bytes)
{
    const int linkType = *reinterpret_cast<const int *>(user);
    const std::string line = frameText(linkType, *header, bytes) + "\n";
    // A reader that went away ends the program.
    if (std::fputs(line.c_str(), stdout) == EOF || std::fflush(stdout) == EOF)
        std::exit(0);
}

int listDevices()
{
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_if_t *devices = nullptr;
    if (pcap_findalldevs(&devices, error) != 0)
        fail(error);
    int number = 1;
    for (const pcap_if_t *device = devices; device; device = device->next, ++number) {
        if (device->description)
            std::printf("%d.%s (%s)\n", number, device->name, device->description);
        else
            std::printf("%d.%s\n", number, device->name);
    }
    pcap_freealldevs(devices);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// The device named by its number in the listing, or by its name.
std::string deviceName(const std::string &selector)
{
    if (selector.empty() || selector.find_first_not_of("0123456789") != std::string::npos)
        return selector;
    const long wanted = std::strtol(selector.c_str(), nullptr, 10);
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_if_t *devices = nullptr;
    if (pcap_findalldevs(&devices, error) != 0)
        fail(error);
    std::string name;
    long number = 1;
    for (const pcap_if_t *device = devices; device; device = device->next, ++number) {
        if (number == wanted)
            name = device->name;
    }
    pcap_freealldevs(devices);
    if (name.empty())
        fail("Invalid adapter index");
    return name;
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
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_t *capture = pcap_create(device.c_str(), error);
    if (!capture)
        fail(error);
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
    if (pcap_lookupnet(device.c_str(), &network, &netmask, error) != 0)
        netmask = PCAP_NETMASK_UNKNOWN;
    applyFilter(capture, filter, netmask);
    if (pcap_setnonblock(capture, 1, error) != 0)
        fail(error);
    return capture;
}

int captureLive(const std::string &device, const std::string &filter)
{
    pcap_t *capture = openDevice(device, filter);
    int linkType = pcap_datalink(capture);
    const int selectable = pcap_get_selectable_fd(capture);
    if (selectable < 0)
        fail("device cannot be waited on");

    // Wait for frames and for the reader going away at the same time.
    struct pollfd watched[2] = {{selectable, POLLIN, 0}, {STDOUT_FILENO, 0, 0}};
    for (;;) {
        if (poll(watched, 2, outputCheckMs) < 0 && errno != EINTR)
            fail(std::strerror(errno));
        if ((watched[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return 0;
        if (pcap_dispatch(capture, -1, printFrame, reinterpret_cast<unsigned char *>(&linkType)) < 0)
            fail(pcap_geterr(capture));
    }
}

int readFile(const std::string &path, const std::string &filter)
{
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_t *capture = pcap_open_offline(path.c_str(), error);
    if (!capture)
        fail(error);
    applyFilter(capture, filter, PCAP_NETMASK_UNKNOWN);
    int linkType = pcap_datalink(capture);
    const int status = pcap_loop(capture, -1, printFrame, reinterpret_cast<unsigned char *>(&linkType));
    if (status == PCAP_ERROR)
        fail(pcap_geterr(capture));
    pcap_close(capture);
    return 0;
}

// The program must never outlive the one that started it.
void endWithParent()
{
    const pid_t parent = getppid();
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0)
        fail(std::strerror(errno));
    // The parent may have ended before the request was in place, even before
    // it was first asked for: then this process already belongs to init.
    if (getppid() != parent || parent == 1)
        std::exit(1);
}

[[noreturn]] void usage()
{
    std::fprintf(stderr,
                 "usage: %s -D\n"
                 "       %s [-e] [-v[v]] [-n] [-l] -i N [FILTER...]\n"
                 "       %s [-e] [-v[v]] [-n] [-l] -r FILE [FILTER...]\n",
                 programName, programName, programName);
    std::exit(1);
}

} // namespace

int main(int argc, char *argv[])
{
    endWithParent();
    // A closed output ends the program, even when the parent ignored SIGPIPE.
    std::signal(SIGPIPE, SIG_DFL);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    bool list = false;
    std::string device;
    std::string file;
    std::string filter;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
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
                if (++i == argc)
                    usage();
                value = argv[i];
            }
            (argument[1] == 'i' ? device : file) = value;
        } else if (argument == "--") {
            for (++i; i < argc; ++i)
                filter += (filter.empty() ? "" : " ") + std::string(argv[i]);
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
