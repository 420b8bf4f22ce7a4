// Stand-in for netsh on iproute2, for what Miralto asks of netsh:
//   netsh interface ip dump   one "set address" line per interface with an IPv4
//                             address (source=dhcp when the kernel marks its
//                             first address dynamic), "add address" for the others;
//   netsh -f FILE             runs a script of these commands:
//       pushd interface ip / popd
//       add address name="X" addr=A mask=M [store=active]  (refused when
//                                 ARP probes find the address in use)
//       delete address name="X" addr=A
//       set address name="X" dhcp
// A command that fails prints why and the script goes on with the next one, so
// that a restore script undoes as much as it can; the exit status is then 1.
// A line or an argument that holds a control character (a tab aside, in a
// line) is refused: the kernel would read such a text only up to a NUL.
#include "iproute.h"
#include "script.h"
#include "standincommon.h"

#include <arpa/inet.h>
#include <net/if.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string dottedMask(int prefixLength)
{
    const std::uint32_t mask = prefixLength == 0 ? 0 : ~std::uint32_t(0) << (32 - prefixLength);
    in_addr address {htonl(mask)};
    std::array<char, INET_ADDRSTRLEN> text {};
    inet_ntop(AF_INET, &address, text.data(), text.size());
    return text.data();
}

int dump()
{
    std::vector<Ipv4Address> addresses;
    std::string error;
    if (!listIpv4Addresses(&addresses, &error)) {
        std::cerr << "netsh: " << error << std::endl;
        return 1;
    }
    std::cout << "#========================\n"
                 "# Interface IP Configuration\n"
                 "#========================\n"
                 "pushd interface ip\n\n";
    std::string previous;
    for (const Ipv4Address &entry : addresses) {
        // Such a name cannot be written between double quotes, nor named in a script.
        if (entry.interfaceName.find('"') != std::string::npos)
            continue;
        const std::string name = "name=\"" + entry.interfaceName + "\"";
        if (entry.interfaceName != previous) {
            std::cout << "\n# Interface IP Configuration for \"" << entry.interfaceName << "\"\n\n";
            if (entry.dynamic)
                std::cout << "set address " << name << " source=dhcp\n";
            else
                std::cout << "set address " << name << " source=static address=" << entry.address
                          << " mask=" << dottedMask(entry.prefixLength) << '\n';
        } else {
            std::cout << "add address " << name << " address=" << entry.address
                      << " mask=" << dottedMask(entry.prefixLength) << '\n';
        }
        previous = entry.interfaceName;
    }
    std::cout << "\npopd\n# End of interface IP configuration\n";
    return 0;
}

bool addAddress(const Parameters &values, std::string *error)
{
    std::string address;
    int prefixLength = 0;
    if (!checkAddAddress(values, &address, &prefixLength, error))
        return false;
    // An address the interface holds already is ip's to refuse; any other is
    // first checked to be free on the segment, as Windows does.
    const std::string &name = values.at("name");
    std::vector<Ipv4Address> addresses;
    if (!listIpv4Addresses(&addresses, error))
        return false;
    const bool held = std::any_of(addresses.begin(), addresses.end(), [&](const Ipv4Address &entry) {
        return entry.interfaceName == name && entry.address == address;
    });
    std::string owner;
    if (!held && !probeAddress(name, address, &owner, error))
        return false;
    if (!owner.empty()) {
        *error = address + " is already used on the segment by " + owner + " (duplicate address); it was not added";
        return false;
    }
    return runIp({"addr", "add", address + '/' + std::to_string(prefixLength), "dev", values.at("name")}, error);
}

bool deleteAddress(const Parameters &values, std::string *error)
{
    std::string address;
    if (!checkDeleteAddress(values, &address, error))
        return false;
    // ip wants the prefix length as well, to delete exactly that address.
    std::vector<Ipv4Address> addresses;
    if (!listIpv4Addresses(&addresses, error))
        return false;
    const std::string &name = values.at("name");
    for (const Ipv4Address &entry : addresses) {
        if (entry.interfaceName == name && entry.address == address)
            return runIp({"addr", "del", address + '/' + std::to_string(entry.prefixLength), "dev", name}, error);
    }
    *error = address + " is not an address of " + name;
    return false;
}

bool runAddressCommand(const AddressCommand &command, std::string *error)
{
    if (!mayChangeAddresses()) {
        *error = "changing interface addresses needs root or CAP_NET_ADMIN (see README.md of the netsh stand-in)";
        return false;
    }
    const auto name = command.values.find("name");
    if (name == command.values.end() || if_nametoindex(name->second.c_str()) == 0) {
        *error = name == command.values.end() ? std::string("name= is missing")
                                              : "there is no interface named \"" + name->second + "\"";
        return false;
    }
    if (command.verb == "add")
        return addAddress(command.values, error);
    if (command.verb == "delete")
        return deleteAddress(command.values, error);
    return checkSetDhcp(command.values, command.dhcp, error) && startDhcpClient(name->second, error);
}

int runScript(const std::string &path)
{
    std::ifstream script(path, std::ios::binary);
    if (!script) {
        std::cerr << "netsh: The system cannot find the file specified: " << path << std::endl;
        return 1;
    }
    ScriptReader reader;
    bool failed = false;
    int lineNumber = 0;
    for (std::string line; std::getline(script, line);) {
        ++lineNumber;
        // Lines end in CR LF, or CR CR LF where text mode added one.
        while (!line.empty() && (line.back() == '\r' || isBlank(line.back())))
            line.pop_back();
        std::optional<AddressCommand> command;
        std::string error;
        if (!reader.read(line, &command, &error) || (command && !runAddressCommand(*command, &error))) {
            std::cerr << "netsh: " << path << " line " << lineNumber << ": " << error << std::endl;
            failed = true;
        }
    }
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const Words arguments(argv + 1, argv + argc);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string problem = controlCharacterProblem(arguments[i], false);
        if (!problem.empty()) {
            std::cerr << "netsh: argument " << i + 1 << " holds " << problem << std::endl;
            return 1;
        }
    }
    passNetworkCapabilitiesToChildren();
    if (arguments.size() == 3 && lowerCase(arguments[0]) == "interface" && lowerCase(arguments[1]) == "ip" &&
        lowerCase(arguments[2]) == "dump")
        return dump();
    if (arguments.size() == 2 && lowerCase(arguments[0]) == "-f")
        return runScript(arguments[1]);
    std::cerr << "netsh stand-in: supported are \"netsh interface ip dump\" and \"netsh -f FILE\"" << std::endl;
    return 1;
}
