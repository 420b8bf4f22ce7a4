// The device's IP parameters: how they travel in the register block, how they are
// written as text, and how the simulator keeps the pending ones in its state file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace sim {

struct IpParameters
{
    // Host byte order: 192.168.0.10 is 0xC0A8000A.
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;

    bool operator==(const IpParameters &other) const
    {
        return address == other.address && mask == other.mask && gateway == other.gateway;
    }
};

// Six holding registers, twelve bytes: address, mask, gateway, most significant byte first.
using RegisterBytes = std::array<std::uint8_t, 12>;

IpParameters factoryParameters();

std::string addressText(std::uint32_t address);
std::optional<std::uint32_t> parseAddress(const std::string &text);

// "IP,MASK,GATEWAY", as the --parameters option takes them.
std::optional<IpParameters> parseParameterList(const std::string &text);
std::string parametersText(const IpParameters &parameters);

RegisterBytes toRegisterBytes(const IpParameters &parameters);
IpParameters fromRegisterBytes(const RegisterBytes &bytes);

// The number of leading one bits, or -1 when the mask is not contiguous.
int prefixLength(std::uint32_t mask);

// Whether the parameters can be put on an interface at the next boot: a unicast address
// (not 0.0.0.0, broadcast, multicast or reserved) and a contiguous, non-empty mask.
// The gateway is only stored, as the device keeps it without using it.
bool isUsable(const IpParameters &parameters, std::string *reason);

enum class StateLoad { Loaded, Missing, Failed };

// Reads the pending parameters that an earlier run stored; Missing when there is no
// such file yet, Failed (with the reason in error) when it cannot be read or is malformed.
StateLoad loadState(const std::string &path, IpParameters *parameters, std::string *error);

// Replaces the file in one step (temporary file, then rename), so a crash leaves either
// the old or the new parameters, never half of them.
bool saveState(const std::string &path, const IpParameters &parameters, std::string *error);

} // namespace sim
