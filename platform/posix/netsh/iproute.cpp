#include "iproute.h"
#include "childprocess.h"
#include "standincommon.h"

#include <arpa/inet.h>
#include <linux/capability.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/if_ether.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Only the system's own folders: with capabilities passed on, a program found
// through the caller's PATH would run with them.
constexpr std::array<const char *, 4> systemFolders {"/usr/sbin", "/sbin", "/usr/bin", "/bin"};

// Nor does the caller's environment reach those programs (LD_PRELOAD and the like).
std::vector<std::string> fixedEnvironment()
{
    return {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL=C"};
}

constexpr std::array<int, 2> networkCapabilities {CAP_NET_ADMIN, CAP_NET_RAW};

// The process's capability sets, through the system calls themselves (glibc
// has no wrapper for them).
struct Capabilities
{
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data {};

    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): syscall is the only way to capget without libcap
    bool read() { return syscall(SYS_capget, &header, data.data()) == 0; }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): syscall is the only way to capset without libcap
    bool write() { return syscall(SYS_capset, &header, data.data()) == 0; }
    static unsigned bit(int capability) { return 1U << (static_cast<unsigned>(capability) % 32); }
    __user_cap_data_struct &word(int capability) { return data.at(static_cast<std::size_t>(capability) / 32); }
    bool permitted(int capability) { return (word(capability).permitted & bit(capability)) != 0; }
};

std::string findProgram(const std::string &name)
{
    for (const char *folder : systemFolders) {
        std::string path = std::string(folder) + '/' + name;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::string();
}

std::string describeStatus(const std::string &name, int status)
{
    if (WIFEXITED(status))
        return name + " failed with exit status " + std::to_string(WEXITSTATUS(status));
    return name + " was ended by signal " + std::to_string(WTERMSIG(status));
}

// Runs the program and waits for it. With output, its standard output is
// collected there; otherwise it shares this program's.
bool runProgram(const std::string &name, const std::vector<std::string> &arguments, std::string *output,
                std::string *error)
{
    const std::string path = findProgram(name);
    if (path.empty()) {
        *error = name + " was not found in /usr/sbin, /sbin, /usr/bin or /bin";
        return false;
    }
    std::vector<std::string> words {name};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv = execList(words);
    std::vector<std::string> environment = fixedEnvironment();
    std::vector<char *> envp = execList(environment);

    const ChildRun run = spawnAndWait(path, argv.data(), envp.data(), output);
    switch (run.failure) {
    case ChildRun::Pipe:
        *error = std::string("cannot make a pipe: ") + std::strerror(run.error);
        return false;
    case ChildRun::Spawn:
        *error = "cannot run " + path + ": " + std::strerror(run.error);
        return false;
    case ChildRun::Wait:
        *error = std::string("cannot wait for ") + name + ": " + std::strerror(run.error);
        return false;
    case ChildRun::None:
        break;
    }
    if (run.exitedWithZero())
        return true;
    *error = describeStatus(name, run.status);
    return false;
}

// One line of "ip -o -4 addr show", for example
//   2: eth0@if7    inet 10.0.0.5/24 brd 10.0.0.255 scope global dynamic eth0\       valid_lft 300sec ...
// The name comes from the interface index, since ip decorates it ("@if7").
// The flags stand between the address and the label, which ends in a backslash.
bool parseAddressLine(const std::string &line, Ipv4Address *entry)
{
    std::istringstream stream(line);
    std::vector<std::string> tokens;
    for (std::string token; stream >> token;)
        tokens.push_back(token);
    if (tokens.size() < 4 || tokens[2] != "inet")
        return false;

    std::array<char, IF_NAMESIZE> name {};
    const unsigned long index = std::strtoul(tokens[0].c_str(), nullptr, 10);
    if (index == 0 || index > UINT32_MAX || !if_indextoname(static_cast<unsigned>(index), name.data()))
        return false;
    const std::string &addressWithPrefix = tokens[3];
    const std::size_t slash = addressWithPrefix.find('/');
    if (slash == std::string::npos)
        return false;
    entry->interfaceName = name.data();
    entry->address = addressWithPrefix.substr(0, slash);
    entry->prefixLength = static_cast<int>(std::strtol(addressWithPrefix.substr(slash + 1).c_str(), nullptr, 10));

    std::size_t label = tokens.size() - 1;
    for (std::size_t i = 4; i < tokens.size(); ++i) {
        if (tokens[i].back() == '\\') {
            label = i;
            break;
        }
    }
    entry->dynamic = false;
    for (std::size_t i = 4; i < label; ++i)
        entry->dynamic = entry->dynamic || tokens[i] == "dynamic";
    return true;
}

} // namespace

void passNetworkCapabilitiesToChildren()
{
    Capabilities capabilities;
    if (!capabilities.read())
        return;
    for (const int capability : networkCapabilities) {
        if (capabilities.permitted(capability))
            capabilities.word(capability).inheritable |= Capabilities::bit(capability);
    }
    // An ambient capability must be permitted and inheritable; ip and the DHCP
    // clients carry no file capabilities of their own, so this is how they get them.
    if (!capabilities.write())
        return;
    for (const int capability : networkCapabilities) {
        if (capabilities.permitted(capability)) {
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): prctl is the kernel's interface for this
            prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, capability, 0, 0);
        }
    }
}

bool mayChangeAddresses()
{
    Capabilities capabilities;
    return capabilities.read() && capabilities.permitted(CAP_NET_ADMIN);
}

bool listIpv4Addresses(std::vector<Ipv4Address> *addresses, std::string *error)
{
    std::string output;
    if (!runProgram("ip", {"-o", "-4", "addr", "show"}, &output, error))
        return false;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        Ipv4Address entry;
        if (parseAddressLine(line, &entry))
            addresses->push_back(entry);
    }
    return true;
}

bool runIp(const std::vector<std::string> &arguments, std::string *error)
{
    return runProgram("ip", arguments, nullptr, error);
}

namespace {

// Two probes, the second after probeIntervalMs, and answers taken until
// probeWaitMs after the first: a device on the segment answers within
// microseconds to a few milliseconds.
constexpr int probeIntervalMs = 40;
constexpr int probeWaitMs = 100;

// An open file descriptor, closed when it goes.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
};

std::string macText(const unsigned char *bytes)
{
    std::array<char, 18> text {};
    std::snprintf(text.data(), text.size(), "%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1], bytes[2], bytes[3],
                  bytes[4], bytes[5]);
    return text.data();
}

} // namespace

bool probeAddress(const std::string &interfaceName, const std::string &address, std::string *owner, std::string *error)
{
    owner->clear();
    in_addr target {};
    const unsigned index = if_nametoindex(interfaceName.c_str());
    if (inet_pton(AF_INET, address.c_str(), &target) != 1 || index == 0 || interfaceName.size() >= IFNAMSIZ) {
        *error = "cannot check " + address + " on " + interfaceName;
        return false;
    }
    const Descriptor socketFd {socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ARP))};
    if (socketFd.fd < 0) {
        *error = "cannot check that " + address + " is free on the segment: " + std::strerror(errno) +
                (errno == EPERM ? " (the check needs CAP_NET_RAW as well)" : "");
        return false;
    }
    sockaddr_ll link {};
    link.sll_family = AF_PACKET;
    link.sll_protocol = htons(ETH_P_ARP);
    link.sll_ifindex = static_cast<int>(index);
    ifreq request {};
    interfaceName.copy(request.ifr_name, IFNAMSIZ - 1);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): sockets take any address as sockaddr
    bool ready = bind(socketFd.fd, reinterpret_cast<sockaddr *>(&link), sizeof link) == 0;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): ioctl is the kernel's interface for this
    ready = ready && ioctl(socketFd.fd, SIOCGIFHWADDR, &request) == 0;
    if (!ready) {
        *error = "cannot check that " + address + " is free on " + interfaceName + ": " + std::strerror(errno);
        return false;
    }
    std::array<unsigned char, ETH_ALEN> ownMac {};
    std::memcpy(ownMac.data(), request.ifr_hwaddr.sa_data, ownMac.size());

    ether_arp probe {};
    probe.arp_hrd = htons(ARPHRD_ETHER);
    probe.arp_pro = htons(ETH_P_IP);
    probe.arp_hln = ETH_ALEN;
    probe.arp_pln = sizeof(in_addr);
    probe.arp_op = htons(ARPOP_REQUEST);
    std::memcpy(probe.arp_sha, ownMac.data(), ownMac.size());
    std::memcpy(probe.arp_tpa, &target, sizeof target);
    sockaddr_ll broadcast = link;
    broadcast.sll_halen = ETH_ALEN;
    std::memset(broadcast.sll_addr, 0xff, ETH_ALEN);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    int probesSent = 0;
    for (;;) {
        const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (elapsedMs >= probeWaitMs)
            return true;
        if (probesSent < 2 && elapsedMs >= static_cast<long>(probesSent) * probeIntervalMs) {
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): sockets take any address as sockaddr
            const auto *to = reinterpret_cast<sockaddr *>(&broadcast);
            if (sendto(socketFd.fd, &probe, sizeof probe, 0, to, sizeof broadcast) !=
                static_cast<ssize_t>(sizeof probe)) {
                *error = "cannot send an ARP probe for " + address;
                *error += " on " + interfaceName + ": " + std::strerror(errno);
                return false;
            }
            ++probesSent;
        }
        const long nextEventMs = probesSent < 2 ? static_cast<long>(probesSent) * probeIntervalMs : probeWaitMs;
        pollfd waiting {socketFd.fd, POLLIN, 0};
        if (poll(&waiting, 1, static_cast<int>(std::max(1L, nextEventMs - static_cast<long>(elapsedMs)))) <= 0)
            continue;
        ether_arp answer {};
        if (recv(socketFd.fd, &answer, sizeof answer, 0) != static_cast<ssize_t>(sizeof answer))
            continue;
        // An answer for the address, or another device's probe for it, from
        // any MAC but this interface's own.
        const bool claims = std::memcmp(answer.arp_spa, &target, sizeof target) == 0 ||
                (ntohs(answer.arp_op) == ARPOP_REQUEST && std::memcmp(answer.arp_tpa, &target, sizeof target) == 0 &&
                 std::all_of(answer.arp_spa, answer.arp_spa + sizeof target, [](unsigned char b) { return b == 0; }));
        if (claims && std::memcmp(answer.arp_sha, ownMac.data(), ownMac.size()) != 0) {
            *owner = macText(answer.arp_sha);
            return true;
        }
    }
}

bool startDhcpClient(const std::string &interfaceName, std::string *error)
{
    // Each returns at once and keeps looking after the lease in the background.
    if (!findProgram("dhclient").empty())
        return runProgram("dhclient", {"-nw", interfaceName}, nullptr, error);
    if (!findProgram("dhcpcd").empty())
        return runProgram("dhcpcd", {"-b", interfaceName}, nullptr, error);
    *error = "no DHCP client is installed (looked for dhclient and dhcpcd); " + interfaceName +
            " was not handed to DHCP";
    return false;
}
