// A netsh script as the netsh stand-in reads it, line by line, with the
// parameter checks of each command (everything short of the system calls).
// Properties: a command's parameters hold no control characters; an address
// that an add or a delete would hand to ip is a dotted IPv4 address that reads
// back to itself, with a prefix length from 0 to 32.
#include "fuzzcheck.h"
#include "script.h"

#include <arpa/inet.h>

#include <array>
#include <optional>
#include <sstream>
#include <string>

namespace {

void checkAddress(const std::string &address)
{
    in_addr parsed {};
    std::array<char, INET_ADDRSTRLEN> text {};
    fuzzCheck(inet_pton(AF_INET, address.c_str(), &parsed) == 1 &&
                      inet_ntop(AF_INET, &parsed, text.data(), text.size()) != nullptr && address == text.data(),
              "an address handed to ip is a dotted IPv4 address, whole");
}

void checkCommand(const AddressCommand &command)
{
    for (const auto &value : command.values)
        fuzzCheck(isPlainText(value.first) && isPlainText(value.second), "parameters hold no control characters");
    std::string address;
    int prefixLength = 0;
    std::string error;
    if (command.verb == "add") {
        if (checkAddAddress(command.values, &address, &prefixLength, &error)) {
            checkAddress(address);
            fuzzCheck(prefixLength >= 0 && prefixLength <= 32, "a prefix length is from 0 to 32");
        }
    } else if (command.verb == "delete") {
        if (checkDeleteAddress(command.values, &address, &error))
            checkAddress(address);
    } else {
        fuzzCheck(command.verb == "set", "a command is add, delete or set");
        checkSetDhcp(command.values, command.dhcp, &error);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the fuzzer's bytes as text
    std::istringstream script(std::string(reinterpret_cast<const char *>(data), size));
    ScriptReader reader;
    for (std::string line; std::getline(script, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        std::optional<AddressCommand> command;
        std::string error;
        if (!reader.read(line, &command, &error)) {
            fuzzCheck(!error.empty(), "a refused line says why");
            continue;
        }
        if (command)
            checkCommand(*command);
    }
    return 0;
}
