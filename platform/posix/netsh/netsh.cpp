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
#include "iproute.h"
#include "standincommon.h"

#include <arpa/inet.h>
#include <net/if.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;
using Parameters = std::map<std::string, std::string>;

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

// Splits a script line into words at blanks. A double-quoted part may hold
// blanks; it must open a word or follow "=", and end it.
bool splitWords(const std::string &line, Words *words, std::string *error)
{
    std::size_t i = 0;
    while (i < line.size()) {
        if (isBlank(line[i])) {
            ++i;
            continue;
        }
        std::string word;
        while (i < line.size() && !isBlank(line[i])) {
            if (line[i] != '"') {
                word += line[i++];
                continue;
            }
            if (!word.empty() && word.back() != '=') {
                *error = "a double quote in the middle of a word";
                return false;
            }
            const std::size_t closing = line.find('"', i + 1);
            if (closing == std::string::npos) {
                *error = "a double quote is not closed";
                return false;
            }
            word += line.substr(i + 1, closing - i - 1);
            i = closing + 1;
            if (i < line.size() && !isBlank(line[i])) {
                *error = "text right after a closing double quote";
                return false;
            }
        }
        words->push_back(word);
    }
    return true;
}

bool parseIpv4(const std::string &text, in_addr *address)
{
    return inet_pton(AF_INET, text.c_str(), address) == 1;
}

// The prefix length of a dotted mask; -1 for anything else, a mask whose ones
// do not run contiguously from the left included.
int prefixLengthOf(const std::string &mask)
{
    in_addr address {};
    if (!parseIpv4(mask, &address))
        return -1;
    const std::uint32_t bits = ntohl(address.s_addr);
    const std::uint32_t hostBits = ~bits;
    if ((hostBits & (hostBits + 1)) != 0)
        return -1;
    int length = 0;
    for (std::uint32_t rest = bits; rest != 0; rest <<= 1)
        ++length;
    return length;
}

bool onlyKeys(const Parameters &values, const Words &allowed, std::string *error)
{
    for (const auto &value : values) {
        bool known = false;
        for (const std::string &key : allowed)
            known = known || value.first == key;
        if (!known) {
            *error = "parameter " + value.first + " is not supported here";
            return false;
        }
    }
    return true;
}

// The address, checked; empty when it is missing or no IPv4 address.
std::string addressArgument(const Parameters &values, std::string *error)
{
    const auto found = values.find("addr");
    in_addr address {};
    if (found == values.end() || !parseIpv4(found->second, &address)) {
        *error = "addr= needs an IPv4 address in dotted decimal";
        return std::string();
    }
    return found->second;
}

bool addAddress(const Parameters &values, std::string *error)
{
    if (!onlyKeys(values, {"name", "addr", "mask", "store"}, error))
        return false;
    const std::string address = addressArgument(values, error);
    if (address.empty())
        return false;
    const auto mask = values.find("mask");
    const int prefixLength = mask == values.end() ? -1 : prefixLengthOf(mask->second);
    if (prefixLength < 0) {
        *error = "mask= needs a dotted mask whose ones run contiguously from the left";
        return false;
    }
    // Addresses that ip adds never outlive a restart, which is what store=active asks.
    const auto store = values.find("store");
    if (store != values.end() && lowerCase(store->second) != "active") {
        *error = "only store=active is supported: addresses added here are not kept across a restart";
        return false;
    }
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
    if (!onlyKeys(values, {"name", "addr"}, error))
        return false;
    const std::string address = addressArgument(values, error);
    if (address.empty())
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

bool setDhcp(const Parameters &values, bool dhcp, std::string *error)
{
    const auto source = values.find("source");
    const bool sourceDhcp = source != values.end() && lowerCase(source->second) == "dhcp";
    if ((!dhcp && !sourceDhcp) || (source != values.end() && !sourceDhcp)) {
        *error = "only set address name=... dhcp is supported by this stand-in";
        return false;
    }
    if (!onlyKeys(values, {"name", "source"}, error))
        return false;
    return startDhcpClient(values.at("name"), error);
}

bool runAddressCommand(const std::string &verb, const Words &parameters, std::string *error)
{
    if (verb != "add" && verb != "delete" && verb != "set") {
        *error = "unknown command " + verb + " address";
        return false;
    }
    Parameters values;
    bool dhcp = false;
    for (const std::string &parameter : parameters) {
        const std::size_t equals = parameter.find('=');
        if (equals == std::string::npos) {
            if (lowerCase(parameter) != "dhcp") {
                *error = "unknown parameter " + parameter;
                return false;
            }
            dhcp = true;
            continue;
        }
        std::string key = lowerCase(parameter.substr(0, equals));
        if (key == "address")
            key = "addr";
        if (!values.emplace(key, parameter.substr(equals + 1)).second) {
            *error = "parameter " + key + " given twice";
            return false;
        }
    }
    if (!mayChangeAddresses()) {
        *error = "changing interface addresses needs root or CAP_NET_ADMIN (see README.md of the netsh stand-in)";
        return false;
    }
    const auto name = values.find("name");
    if (name == values.end() || if_nametoindex(name->second.c_str()) == 0) {
        *error = name == values.end() ? std::string("name= is missing")
                                      : "there is no interface named \"" + name->second + "\"";
        return false;
    }
    if (verb == "add")
        return addAddress(values, error);
    if (verb == "delete")
        return deleteAddress(values, error);
    return setDhcp(values, dhcp, error);
}

class ScriptRunner
{
public:
    // Carries out one line; false, with the reason in error, when it fails.
    bool runLine(const std::string &line, std::string *error);

private:
    std::vector<Words> contexts;
};

bool ScriptRunner::runLine(const std::string &line, std::string *error)
{
    Words words;
    if (!splitWords(line, &words, error))
        return false;
    if (words.empty() || words.front().rfind('#', 0) == 0)
        return true;
    const std::string first = lowerCase(words.front());
    if (first == "pushd") {
        Words context = contexts.empty() ? Words() : contexts.back();
        for (std::size_t i = 1; i < words.size(); ++i)
            context.push_back(lowerCase(words[i]));
        contexts.push_back(context);
        return true;
    }
    if (first == "popd") {
        if (contexts.empty()) {
            *error = "popd without pushd";
            return false;
        }
        contexts.pop_back();
        return true;
    }
    Words command = contexts.empty() ? Words() : contexts.back();
    for (const std::string &word : words)
        command.push_back(word);
    if (command.size() >= 4 && lowerCase(command[0]) == "interface" && lowerCase(command[1]) == "ip" &&
        lowerCase(command[3]) == "address") {
        return runAddressCommand(lowerCase(command[2]), Words(command.begin() + 4, command.end()), error);
    }
    *error = "The following command was not found: " + line;
    return false;
}

int runScript(const std::string &path)
{
    std::ifstream script(path, std::ios::binary);
    if (!script) {
        std::cerr << "netsh: The system cannot find the file specified: " << path << std::endl;
        return 1;
    }
    ScriptRunner runner;
    bool failed = false;
    int lineNumber = 0;
    for (std::string line; std::getline(script, line);) {
        ++lineNumber;
        // Lines end in CR LF, or CR CR LF where text mode added one.
        while (!line.empty() && (line.back() == '\r' || isBlank(line.back())))
            line.pop_back();
        std::string error;
        if (!runner.runLine(line, &error)) {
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
    passNetworkCapabilitiesToChildren();
    if (arguments.size() == 3 && lowerCase(arguments[0]) == "interface" && lowerCase(arguments[1]) == "ip" &&
        lowerCase(arguments[2]) == "dump")
        return dump();
    if (arguments.size() == 2 && lowerCase(arguments[0]) == "-f")
        return runScript(arguments[1]);
    std::cerr << "netsh stand-in: supported are \"netsh interface ip dump\" and \"netsh -f FILE\"" << std::endl;
    return 1;
}
