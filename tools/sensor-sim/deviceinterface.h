// The simulated device's network interface: the address it boots with and the ARP
// request by which it announces that address, as a booting device does.
#pragma once

#include "ipparameters.h"

#include <array>
#include <cstdint>
#include <string>

namespace sim {

class DeviceInterface
{
public:
    explicit DeviceInterface(std::string name);

    // Finds the interface and its hardware address.
    bool open(std::string *error);

    // Gives the interface this address and mask in place of the one it had, and brings
    // the link up.
    bool assign(const IpParameters &parameters, std::string *error);

    // Sends one request "who-has A tell A" from the interface's own MAC to broadcast.
    bool announce(std::uint32_t address, std::string *error);

    std::string macText() const;
    const std::string &name() const { return interfaceName; }

private:
    std::string interfaceName;
    int index = 0;
    std::array<std::uint8_t, 6> mac {};
};

} // namespace sim
