#include "deviceinterface.h"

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
#include <cstdio>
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
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    int get() const { return fd; }

private:
    int fd;
};

std::string failure(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

void putAddress(sockaddr *target, std::uint32_t address)
{
    sockaddr_in in {};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(address);
    std::memcpy(target, &in, sizeof in);
}

void put16(std::uint8_t *at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

void put32(std::uint8_t *at, std::uint32_t value)
{
    put16(at, static_cast<std::uint16_t>(value >> 16));
    put16(at + 2, static_cast<std::uint16_t>(value));
}
} // namespace

DeviceInterface::DeviceInterface(std::string name)
    : interfaceName(std::move(name))
{ }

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
    Socket control(AF_INET, SOCK_DGRAM, 0);
    ifreq request {};
    std::memcpy(request.ifr_name, interfaceName.c_str(), interfaceName.size());
    if (control.get() < 0 || ioctl(control.get(), SIOCGIFHWADDR, &request) != 0) {
        *error = failure("hardware address of " + interfaceName);
        return false;
    }
    if (request.ifr_hwaddr.sa_family != ARPHRD_ETHER) {
        *error = "interface " + interfaceName + " is not an Ethernet interface";
        return false;
    }
    std::memcpy(mac.data(), request.ifr_hwaddr.sa_data, mac.size());
    return true;
}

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
    if (ioctl(control.get(), SIOCSIFADDR, &request) != 0) {
        *error = failure("address " + addressText(parameters.address) + " on " + interfaceName);
        return false;
    }
    putAddress(&request.ifr_netmask, parameters.mask);
    if (ioctl(control.get(), SIOCSIFNETMASK, &request) != 0) {
        *error = failure("mask " + addressText(parameters.mask) + " on " + interfaceName);
        return false;
    }
    if (ioctl(control.get(), SIOCGIFFLAGS, &request) != 0) {
        *error = failure("flags of " + interfaceName);
        return false;
    }
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (ioctl(control.get(), SIOCSIFFLAGS, &request) != 0) {
        *error = failure("bringing up " + interfaceName);
        return false;
    }
    return true;
}

bool DeviceInterface::announce(std::uint32_t address, std::string *error)
{
    // Ethernet header (destination, source, type) and an ARP request for IPv4 over
    // Ethernet (RFC 826): 14 + 28 bytes.
    std::array<std::uint8_t, 42> frame {};
    std::uint8_t *const ethernet = frame.data();
    std::memset(ethernet, 0xFF, 6);
    std::memcpy(ethernet + 6, mac.data(), mac.size());
    put16(ethernet + 12, ETH_P_ARP);
    std::uint8_t *const arp = frame.data() + 14;
    put16(arp, ARPHRD_ETHER);
    put16(arp + 2, ETH_P_IP);
    arp[4] = 6; // hardware address length
    arp[5] = 4; // protocol address length
    put16(arp + 6, ARPOP_REQUEST);
    std::memcpy(arp + 8, mac.data(), mac.size()); // sender MAC
    put32(arp + 14, address); // sender address
    // Target MAC (offset 18) stays zero: it is what a request asks for.
    put32(arp + 24, address); // target address: the device asks for its own

    Socket raw(AF_PACKET, SOCK_RAW, htons(ETH_P_ARP));
    sockaddr_ll link {};
    link.sll_family = AF_PACKET;
    link.sll_protocol = htons(ETH_P_ARP);
    link.sll_ifindex = index;
    link.sll_halen = 6;
    std::memset(link.sll_addr, 0xFF, 6);
    if (raw.get() < 0 ||
        sendto(raw.get(), frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr *>(&link), sizeof link) !=
                static_cast<ssize_t>(frame.size())) {
        *error = failure("ARP request on " + interfaceName);
        return false;
    }
    return true;
}

std::string DeviceInterface::macText() const
{
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

} // namespace sim
