/*
 * Converts the address, mask and gateway between host-order integers, dotted text, register bytes
 * and the key=value state file. Text from the command line and from the state file goes through
 * parseAddress(), which checks form only; isUsable() then judges whether the values can serve.
 * loadState() works on a local copy and hands it over only when every check has passed.
 * saveState() writes the same keys that loadState() requires, so the two must change together.
 */
#include "ipparameters.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace sim {

namespace {
constexpr std::uint32_t limitedBroadcast = 0xFFFFFFFFU;
// 224.0.0.0 and above: multicast (224/4) and reserved (240/4), never a host's address.
constexpr std::uint32_t firstMulticast = 0xE0000000U;

// These must match fieldForKey() and the lines saveState() writes, or a saved file would be
// refused at the next start.
const std::array<const char *, 3> stateKeys {"address", "mask", "gateway"};

// Points into the caller's structure; nullptr means an unknown key, which loadState() reports as a
// malformed line.
std::uint32_t *fieldForKey(IpParameters *parameters, const std::string &key)
{
    if (key == "address")
        return &parameters->address;
    if (key == "mask")
        return &parameters->mask;
    if (key == "gateway")
        return &parameters->gateway;
    return nullptr;
}

// Stripping \r lets a state file with CRLF line ends load, since getline() removes only the \n.
std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string systemError(const std::string &what, const std::string &path)
{
    return what + " " + path + ": " + std::strerror(errno);
}
} // namespace

IpParameters factoryParameters()
{
    return {0xC0A8000AU, 0xFFFFFF00U, 0xC0A80002U}; // 192.168.0.10, 255.255.255.0, 192.168.0.2
}

std::string addressText(std::uint32_t address)
{
    in_addr raw {};
    raw.s_addr = htonl(address);
    std::array<char, INET_ADDRSTRLEN> text {};
    inet_ntop(AF_INET, &raw, text.data(), text.size());
    return text.data();
}

std::optional<std::uint32_t> parseAddress(const std::string &text)
{
    in_addr raw {};
    // inet_pton takes only the four-part dotted decimal form, unlike inet_aton.
    if (inet_pton(AF_INET, text.c_str(), &raw) != 1)
        return std::nullopt;
    return ntohl(raw.s_addr);
}

// Fields are not trimmed, so a space after a comma is refused, as is a fourth value. Whether the
// values are usable is left to the caller.
std::optional<IpParameters> parseParameterList(const std::string &text)
{
    std::istringstream fields(text);
    std::string address, mask, gateway, extra;
    if (!std::getline(fields, address, ',') || !std::getline(fields, mask, ',') ||
        !std::getline(fields, gateway, ',') || std::getline(fields, extra))
        return std::nullopt;
    const auto a = parseAddress(address), m = parseAddress(mask), g = parseAddress(gateway);
    if (!a || !m || !g)
        return std::nullopt;
    return IpParameters {*a, *m, *g};
}

std::string parametersText(const IpParameters &parameters)
{
    return addressText(parameters.address) + " " + addressText(parameters.mask) + " " + addressText(parameters.gateway);
}

RegisterBytes toRegisterBytes(const IpParameters &parameters)
{
    RegisterBytes bytes {};
    const std::array<std::uint32_t, 3> values {parameters.address, parameters.mask, parameters.gateway};
    std::size_t at = 0;
    for (const std::uint32_t value : values) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.at(at++) = static_cast<std::uint8_t>(value >> shift);
    }
    return bytes;
}

IpParameters fromRegisterBytes(const RegisterBytes &bytes)
{
    // Each byte is widened to 32 unsigned bits first; as a promoted signed int, 0xC0 shifted left
    // by 24 would not fit.
    const auto valueAt = [&bytes](std::size_t at) {
        return std::uint32_t {bytes.at(at)} << 24 | std::uint32_t {bytes.at(at + 1)} << 16 |
                std::uint32_t {bytes.at(at + 2)} << 8 | std::uint32_t {bytes.at(at + 3)};
    };
    return {valueAt(0), valueAt(4), valueAt(8)};
}

int prefixLength(std::uint32_t mask)
{
    int length = 0;
    while (length < 32 && (mask & (0x80000000U >> length)) != 0)
        ++length;
    // Length 0 is handled apart because shifting a 32-bit value by 32 is undefined.
    const std::uint32_t contiguous = length == 0 ? 0 : ~std::uint32_t {0} << (32 - length);
    return mask == contiguous ? length : -1;
}

bool isUsable(const IpParameters &parameters, std::string *reason)
{
    if (parameters.address == 0 || parameters.address == limitedBroadcast || parameters.address >= firstMulticast) {
        *reason = "address " + addressText(parameters.address) + " is not a unicast host address";
        return false;
    }
    // Refuses both the empty mask (0) and one with gaps (-1).
    if (prefixLength(parameters.mask) <= 0) {
        *reason = "mask " + addressText(parameters.mask) + " is not a contiguous non-empty mask";
        return false;
    }
    return true;
}

StateLoad loadState(const std::string &path, IpParameters *parameters, std::string *error)
{
    std::ifstream file(path);
    if (!file) {
        // A missing file is no error, so error stays untouched here.
        if (errno == ENOENT)
            return StateLoad::Missing;
        *error = systemError("cannot read state file", path);
        return StateLoad::Failed;
    }
    IpParameters loaded;
    std::set<std::string> seen;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        line = trimmed(line);
        if (line.empty() || line.front() == '#')
            continue;
        const auto equals = line.find('=');
        const std::string key = trimmed(line.substr(0, equals));
        // Without an equals sign the key is the whole line and the value is empty, so the check
        // below refuses the line.
        const auto value = equals == std::string::npos ? std::nullopt : parseAddress(trimmed(line.substr(equals + 1)));
        std::uint32_t *field = fieldForKey(&loaded, key);
        // insert() reports false for a key already seen, which catches duplicates.
        if (!value || !field || !seen.insert(key).second) {
            *error = "state file " + path + " line " + std::to_string(number) +
                    ": expected address=, mask= or gateway= with a dotted IPv4 address, each once";
            return StateLoad::Failed;
        }
        *field = *value;
    }
    // getline() ends the loop at the end of the file and on a read error alike; bad() tells them
    // apart.
    if (file.bad()) {
        *error = systemError("cannot read state file", path);
        return StateLoad::Failed;
    }
    for (const char *key : stateKeys) {
        if (seen.count(key) == 0) {
            *error = std::string("state file ") + path + ": " + key + "= is missing";
            return StateLoad::Failed;
        }
    }
    std::string reason;
    if (!isUsable(loaded, &reason)) {
        *error = "state file " + path + ": " + reason;
        return StateLoad::Failed;
    }
    *parameters = loaded;
    return StateLoad::Loaded;
}

bool saveState(const std::string &path, const IpParameters &parameters, std::string *error)
{
    const std::string content = "# IP parameters for the next boot of the simulated sensor device\naddress=" +
            addressText(parameters.address) + "\nmask=" + addressText(parameters.mask) +
            "\ngateway=" + addressText(parameters.gateway) + "\n";
    // Beside the target, so that the rename stays within one directory.
    const std::string temporary = path + ".tmp";
    std::FILE *file = std::fopen(temporary.c_str(), "we");
    if (file == nullptr) {
        *error = systemError("cannot write", temporary);
        return false;
    }
    // The data must be on disk before the rename makes it the state file.
    const bool written = std::fputs(content.c_str(), file) >= 0 && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    // The message is built before fclose(), which could change errno.
    if (!written)
        *error = systemError("cannot write", temporary);
    const bool closed = std::fclose(file) == 0;
    // The rename is tried only after a complete write and close. On failure the temporary file
    // goes and the old state file stays.
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        if (written)
            *error = systemError(closed ? "cannot replace" : "cannot write", closed ? path : temporary);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace sim
