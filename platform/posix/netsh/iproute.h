#ifndef IPROUTE_H
#define IPROUTE_H

#include <string>
#include <vector>

// The netsh stand-in's road to the kernel: iproute2's ip and the DHCP clients,
// run directly (never through a shell) from the system's own folders, with a
// fixed environment.

struct Ipv4Address
{
    std::string interfaceName;
    std::string address;
    int prefixLength = 0;
    // Handed out with a lifetime, as a DHCP client does.
    bool dynamic = false;
};

// Lets the programs started from here inherit CAP_NET_ADMIN (and CAP_NET_RAW,
// which DHCP clients use) when this program holds them as file capabilities.
void passNetworkCapabilitiesToChildren();
// Whether this program may change interface addresses.
bool mayChangeAddresses();

// Every IPv4 address, in ip's order (by interface index). False, with the
// reason in error, when ip could not be run or failed.
bool listIpv4Addresses(std::vector<Ipv4Address> *addresses, std::string *error);
// Runs ip with these arguments; its output goes where this program's goes.
bool runIp(const std::vector<std::string> &arguments, std::string *error);
// Checks that no other device on the interface's segment uses address, as
// duplicate address detection does (RFC 5227): ARP probes with the sender
// address 0.0.0.0, then a short wait for an answer. owner gets the MAC of a
// device that answered, empty when none did. False, with the reason in error,
// when the probe could not be made (it needs CAP_NET_RAW).
bool probeAddress(const std::string &interfaceName, const std::string &address, std::string *owner, std::string *error);
// Starts the installed DHCP client for the interface.
bool startDhcpClient(const std::string &interfaceName, std::string *error);

#endif // IPROUTE_H
