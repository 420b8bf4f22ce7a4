/*
 * Answers Modbus request PDUs for a single block of registers that holds the device's IP
 * parameters. answer() picks readBlock() or writeBlock() by function code, and both give back
 * either a normal response or one built by exception(), together with text for the log. Reads
 * report the current parameters while writes change only the pending ones, so a written value can
 * be read back only after boot(). load() likewise fills only the pending set and needs a boot()
 * after it to take effect. Nothing here locks; the server calls answer() under its own mutex.
 */
#include "sensordevice.h"
#include "bytes.h"

#include <algorithm>
#include <utility>

namespace sim {

namespace {
constexpr std::uint8_t readHoldingRegisters = 3;
constexpr std::uint8_t writeMultipleRegisters = 16;
constexpr std::uint8_t exceptionFlag = 0x80;

// Exception codes of the Modbus application protocol.
constexpr std::uint8_t illegalFunction = 1;
constexpr std::uint8_t illegalDataAddress = 2;
constexpr std::uint8_t illegalDataValue = 3;
constexpr std::uint8_t serverDeviceFailure = 4;

// Quantity limits of functions 3 and 16, so that request and response fit one frame.
constexpr std::uint16_t maxReadQuantity = 125;
// A full write takes 6 + 2 * 123 = 252 bytes, within the 253 a PDU may have.
constexpr std::uint16_t maxWriteQuantity = 123;

// Function 3: start address and quantity. Function 16: the same, then the byte count.
constexpr std::size_t readRequestSize = 5;
// Also the offset of the first register value in a write request.
constexpr std::size_t writeHeaderSize = 6;

std::string rangeText(std::uint16_t start, std::uint16_t quantity)
{
    return " address 0x" + hexText(start, 4) + " quantity " + std::to_string(quantity);
}

// Only the whole block matches: a read of one register at 0xFA10 gets exception 02, although the
// address lies inside the block.
bool isBlock(std::uint16_t start, std::uint16_t quantity)
{
    return start == blockStart && quantity == blockQuantity;
}
} // namespace

SensorDevice::SensorDevice(const IpParameters &initial, std::string statePath)
    : currentParameters(initial)
    , pendingParameters(initial)
    , statePath(std::move(statePath))
{ }

bool SensorDevice::load(std::string *error)
{
    // With no state path the pending parameters stay as constructed. Every outcome other than
    // Failed counts as success.
    return statePath.empty() || loadState(statePath, &pendingParameters, error) != StateLoad::Failed;
}

Answer SensorDevice::exception(std::uint8_t function, std::uint8_t code, const std::string &why)
{
    // The flag marks the function code as failed: 3 becomes 0x83, 16 becomes 0x90. The range stays
    // empty, so callers that know it must set it afterwards.
    return {{static_cast<std::uint8_t>(function | exceptionFlag), code},
            {},
            "exception " + std::string(code < 10 ? "0" : "") + std::to_string(code) + " (" + why + ")"};
}

Answer SensorDevice::answer(const std::vector<std::uint8_t> &pdu, bool lengthAgrees, Writes writes)
{
    // Throws on an empty PDU, so the caller must pass at least the function code.
    const std::uint8_t function = pdu.at(0);
    Answer result;
    if (function == readHoldingRegisters)
        result = readBlock(pdu, lengthAgrees);
    else if (function == writeMultipleRegisters)
        result = writeBlock(pdu, lengthAgrees, writes);
    else
        result = exception(function, illegalFunction, "illegal function");
    // The range brings its own leading space and is empty when the request failed the length check
    // or its function is unknown.
    result.summary = "function " + std::to_string(function) + result.range + ": " + result.summary;
    return result;
}

// The checks follow the order of the Modbus application protocol: quantity and framing
// (exception 03) before the address (exception 02).
Answer SensorDevice::readBlock(const std::vector<std::uint8_t> &pdu, bool lengthAgrees) const
{
    // Must come first: the two words read below end at the fifth byte.
    if (pdu.size() != readRequestSize || !lengthAgrees)
        return exception(readHoldingRegisters, illegalDataValue, "illegal data value: request length");
    const std::uint16_t start = wordAt(pdu, 1);
    const std::uint16_t quantity = wordAt(pdu, 3);
    Answer result;
    if (quantity == 0 || quantity > maxReadQuantity)
        result = exception(readHoldingRegisters, illegalDataValue, "illegal data value: quantity");
    else if (!isBlock(start, quantity))
        result = exception(readHoldingRegisters, illegalDataAddress, "illegal data address");
    else {
        const RegisterBytes bytes = toRegisterBytes(currentParameters);
        result.pdu = {readHoldingRegisters, static_cast<std::uint8_t>(bytes.size())};
        result.pdu.insert(result.pdu.end(), bytes.begin(), bytes.end());
        result.summary = "read " + parametersText(currentParameters);
    }
    // Set last because exception() replaces the whole result, range included.
    result.range = rangeText(start, quantity);
    return result;
}

Answer SensorDevice::writeBlock(const std::vector<std::uint8_t> &pdu, bool lengthAgrees, Writes writes)
{
    // Guarantees that the byte count at offset 5 exists.
    if (pdu.size() < writeHeaderSize || !lengthAgrees)
        return exception(writeMultipleRegisters, illegalDataValue, "illegal data value: request length");
    const std::uint16_t start = wordAt(pdu, 1);
    const std::uint16_t quantity = wordAt(pdu, 3);
    const std::size_t byteCount = pdu.at(5);
    Answer result;
    // For the block's 6 registers the byte count must be 12 and the PDU 18 bytes long.
    if (quantity == 0 || quantity > maxWriteQuantity || byteCount != std::size_t {2} * quantity ||
        pdu.size() != writeHeaderSize + byteCount)
        result = exception(writeMultipleRegisters, illegalDataValue, "illegal data value: quantity or byte count");
    else if (!isBlock(start, quantity))
        result = exception(writeMultipleRegisters, illegalDataAddress, "illegal data address");
    else {
        RegisterBytes bytes {};
        // The checks above leave exactly 12 bytes to copy, so RegisterBytes must hold at least
        // that many.
        std::copy(pdu.begin() + writeHeaderSize, pdu.end(), bytes.begin());
        const IpParameters written = fromRegisterBytes(bytes);
        std::string problem;
        // Checked before the ignore case, so unusable parameters are refused even when writes are
        // being ignored.
        if (!isUsable(written, &problem))
            result = exception(writeMultipleRegisters, illegalDataValue, "illegal data value: " + problem);
        else if (writes == Writes::Ignore) {
            // A write is confirmed by echoing its first five bytes: function code, start address
            // and quantity.
            result.pdu.assign(pdu.begin(), pdu.begin() + readRequestSize);
            result.summary = "ignored " + parametersText(written) + " (--ignore-writes), pending stays " +
                    parametersText(pendingParameters);
        } else if (!statePath.empty() && !saveState(statePath, written, &problem))
            result = exception(writeMultipleRegisters, serverDeviceFailure, "server device failure: " + problem);
        else {
            // Reached only after the state file, if there is one, was saved; a failed save answers
            // exception 04 and leaves the old pending parameters in memory.
            pendingParameters = written;
            result.pdu.assign(pdu.begin(), pdu.begin() + readRequestSize);
            result.summary = "stored pending " + parametersText(written) + " (active after reboot)";
        }
    }
    result.range = rangeText(start, quantity);
    return result;
}

} // namespace sim
