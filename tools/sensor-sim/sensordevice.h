// The device's register map: its IP parameter block at 0xFA10, the parameters it runs
// with (current) and the ones it will boot with next (pending).
#pragma once

#include "bytes.h"
#include "ipparameters.h"

#include <cstdint>
#include <string>

namespace sim {

constexpr std::uint16_t blockStart = 0xFA10;
constexpr std::uint16_t blockQuantity = 6;

// Function code and data of a Modbus response, and how the request went, for the log.
struct Answer
{
    Bytes pdu;
    std::string range; // " address 0x.... quantity n" where the request names one
    std::string summary;
};

// What an accepted write does: store the parameters as pending, or only answer as if it
// had (a device that loses what it was told, for testing clients).
enum class Writes { Store, Ignore };

class SensorDevice
{
public:
    // initial: the parameters a device without stored ones boots with. statePath may be
    // empty; the pending parameters then live only as long as the process.
    SensorDevice(const IpParameters &initial, std::string statePath);

    // Takes the pending parameters from the state file, if there is one.
    bool load(std::string *error);

    // A boot: the pending parameters become current.
    void boot() { currentParameters = pendingParameters; }

    const IpParameters &current() const { return currentParameters; }
    const IpParameters &pending() const { return pendingParameters; }

    // pdu: the request's function code and data. lengthAgrees is false when the MBAP
    // length field disagrees with the length the function code implies.
    Answer answer(const Bytes &pdu, bool lengthAgrees, Writes writes = Writes::Store);

    // The exception response to a request with this function code.
    static Answer exception(std::uint8_t function, std::uint8_t code, const std::string &why);

private:
    Answer readBlock(const Bytes &pdu, bool lengthAgrees) const;
    Answer writeBlock(const Bytes &pdu, bool lengthAgrees, Writes writes);

    IpParameters currentParameters;
    IpParameters pendingParameters;
    std::string statePath;
};

} // namespace sim
