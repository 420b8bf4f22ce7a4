/*
 * Carries the simulated device's address onto a real Linux interface. open() must succeed first:
 * it checks the name and stores the index and MAC that announce() and macText() use. At each boot
 * assign() then sets address, mask and link state through ioctl calls, and announce() broadcasts a
 * hand-built ARP frame through a packet socket. Kernel calls report failure through errno, which
 * failure() turns into the caller's error text.
 */
#include "deviceinterface.h"
#include "bytes.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace sim {

namespace {
// Closes a socket when it leaves scope.
class Socket
{
public:
    Socket(int domain, int type, int protocol)
        : fd(::socket(domain, type | SOCK_CLOEXEC, protocol))
    { }
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same descriptor twice, perhaps one that had been reused in between.
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    int get() const { return fd; }

private:
    int fd;
};

// Reads errno, so it has to run before another system call can change it.
std::string failure(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

// Fills a generic sockaddr by copying, which avoids a cast between address types. The address
// arrives in host byte order and is stored in network order.
void putAddress(sockaddr *target, std::uint32_t address)
{
    sockaddr_in in {};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(address);
    std::memcpy(target, &in, sizeof in);
}

bool interfaceControl(int fd, unsigned long request, ifreq *settings)
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): ioctl is how the kernel takes interface settings
    return ioctl(fd, request, settings) == 0;
}

void appendBytes(Bytes &frame, const std::array<std::uint8_t, 6> &bytes)
{
    frame.insert(frame.end(), bytes.begin(), bytes.end());
}
} // namespace

DeviceInterface::DeviceInterface(std::string name)
    : interfaceName(std::move(name))
{ }

// The index is stored before the later checks, but mac only on success, so the object is ready for
// announce() only after a true result.
bool DeviceInterface::open(std::string *error)
{
    if (interfaceName.empty() || interfaceName.size() >= IFNAMSIZ) {
        *error = "interface name \"" + interfaceName + "\" is not a valid interface name";
        return false;
    }
    index = static_cast<int>(if_nametoindex(interfaceName.c_str()));
    if (index == 0) {
        *error = failure("interface " + interfaceName);
        return false;
    }
    // No packet goes through this socket; the interface ioctls just need a descriptor to act on.
    Socket control(AF_INET, SOCK_DGRAM, 0);
    ifreq request {};
    // The length check above leaves room for the terminating zero that request {} has already put
    // behind the name.
    std::memcpy(request.ifr_name, interfaceName.c_str(), interfaceName.size());
    if (control.get() < 0 || !interfaceControl(control.get(), SIOCGIFHWADDR, &request)) {
        *error = failure("hardware address of " + interfaceName);
        return false;
    }
    // Only for an Ethernet interface are the first six bytes of sa_data the MAC copied below.
    if (request.ifr_hwaddr.sa_family != ARPHRD_ETHER) {
        *error = "interface " + interfaceName + " is not an Ethernet interface";
        return false;
    }
    std::memcpy(mac.data(), request.ifr_hwaddr.sa_data, mac.size());
    return true;
}

// Relies on open() having checked the name's length. A failure part way returns at once and does
// not undo the steps already taken.
bool DeviceInterface::assign(const IpParameters &parameters, std::string *error)
{
    Socket control(AF_INET, SOCK_DGRAM, 0);
    if (control.get() < 0) {
        *error = failure("control socket");
        return false;
    }
    ifreq request {};
    std::memcpy(request.ifr_name, interfaceName.c_str(), interfaceName.size());
    // SIOCSIFADDR replaces the interface's primary address, so the address of the
    // previous boot goes away in the same step.
    putAddress(&request.ifr_addr, parameters.address);
    if (!interfaceControl(control.get(), SIOCSIFADDR, &request)) {
        *error = failure("address " + addressText(parameters.address) + " on " + interfaceName);
        return false;
    }
    // ifreq keeps address, mask and flags in one union, so each step overwrites the last while
    // ifr_name stays. The mask must follow the address, because setting an address makes the
    // kernel choose a class-based mask, such as /16 for 172.16.0.1.
    putAddress(&request.ifr_netmask, parameters.mask);
    if (!interfaceControl(control.get(), SIOCSIFNETMASK, &request)) {
        *error = failure("mask " + addressText(parameters.mask) + " on " + interfaceName);
        return false;
    }
    if (!interfaceControl(control.get(), SIOCGIFFLAGS, &request)) {
        *error = failure("flags of " + interfaceName);
        return false;
    }
    // The flags were read first so that adding IFF_UP leaves the others as they were.
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (!interfaceControl(control.get(), SIOCSIFFLAGS, &request)) {
        *error = failure("bringing up " + interfaceName);
        return false;
    }
    return true;
}

bool DeviceInterface::announce(std::uint32_t address, std::string *error)
{
    // Ethernet header (destination, source, type) and an ARP request for IPv4 over
    // Ethernet (RFC 826): 14 + 28 bytes.
    const std::array<std::uint8_t, 6> broadcast {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    Bytes frame;
    appendBytes(frame, broadcast);
    appendBytes(frame, mac);
    // appendWord() writes the high byte first, so the constants go in without htons(), unlike
    // sll_protocol below.
    appendWord(frame, ETH_P_ARP);
    appendWord(frame, ARPHRD_ETHER);
    appendWord(frame, ETH_P_IP);
    frame.push_back(6); // hardware address length
    frame.push_back(4); // protocol address length
    appendWord(frame, ARPOP_REQUEST);
    appendBytes(frame, mac); // sender MAC
    appendLong(frame, address); // sender address
    appendBytes(frame, {}); // target MAC: unknown, it is what a request asks for
    appendLong(frame, address); // target address: the device asks for its own

    Socket raw(AF_PACKET, SOCK_RAW, htons(ETH_P_ARP));
    sockaddr_ll link {};
    link.sll_family = AF_PACKET;
    link.sll_protocol = htons(ETH_P_ARP);
    // A packet socket bypasses routing, so the index decides which interface sends the frame.
    link.sll_ifindex = index;
    link.sll_halen = 6;
    std::memcpy(link.sll_addr, broadcast.data(), broadcast.size());
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's address type
    const auto *to = reinterpret_cast<const sockaddr *>(&link);
    if (raw.get() < 0 ||
        sendto(raw.get(), frame.data(), frame.size(), 0, to, sizeof link) != static_cast<ssize_t>(frame.size())) {
        *error = failure("ARP request on " + interfaceName);
        return false;
    }
    return true;
}

// Lower-case pairs joined by colons, such as 02:00:5e:10:00:01; all zeros before open().
std::string DeviceInterface::macText() const
{
    std::string text;
    for (const std::uint8_t byte : mac)
        text.append(text.empty() ? "" : ":").append(hexText(byte, 2, false));
    return text;
}

} // namespace sim
