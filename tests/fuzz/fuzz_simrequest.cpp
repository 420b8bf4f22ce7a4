// The simulated device's answer to one Modbus request, without sockets. The
// input's first byte says whether the MBAP length field agreed with the
// request's framing (bit 0); the rest is the request's PDU.
// Properties: the answer is the request's function code with data, or its
// exception (function code with bit 7, one of the codes 1 to 4); a read gives
// the twelve bytes of the block; a write is echoed only when it stored usable
// parameters, exactly those that were sent; a request whose length did not
// agree is never served.
#include "fuzzcheck.h"
#include "sensordevice.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic): the fuzzer's bytes
    const std::vector<std::uint8_t> input(data, data + size);
    const bool lengthAgrees = (input.at(0) & 1U) != 0;
    const sim::Bytes pdu(input.begin() + 1, input.end());
    const std::uint8_t function = pdu.at(0);

    sim::SensorDevice device(sim::factoryParameters(), std::string());
    const sim::IpParameters before = device.pending();
    const sim::Answer answer = device.answer(pdu, lengthAgrees);

    constexpr std::uint8_t exceptionFlag = 0x80;
    constexpr std::uint8_t lastExceptionCode = 4;
    fuzzCheck(!answer.pdu.empty(), "every request is answered");
    fuzzCheck(!answer.summary.empty(), "every answer is logged");
    if (answer.pdu.at(0) == (function | exceptionFlag) && answer.pdu.size() == 2) {
        fuzzCheck(answer.pdu.at(1) >= 1 && answer.pdu.at(1) <= lastExceptionCode, "an exception code is 1 to 4");
        fuzzCheck(device.pending() == before, "a refused request changes nothing");
        return 0;
    }
    fuzzCheck(lengthAgrees, "a request whose length did not agree is not served");
    fuzzCheck(answer.pdu.at(0) == function, "an answer carries the request's function code");
    constexpr std::uint8_t readHoldingRegisters = 3;
    constexpr std::uint8_t writeMultipleRegisters = 16;
    constexpr std::size_t echoSize = 5;
    if (function == readHoldingRegisters) {
        const sim::RegisterBytes block = sim::toRegisterBytes(device.current());
        sim::Bytes expected {readHoldingRegisters, static_cast<std::uint8_t>(block.size())};
        expected.insert(expected.end(), block.begin(), block.end());
        fuzzCheck(answer.pdu == expected, "a read gives the byte count and the block");
        return 0;
    }
    fuzzCheck(function == writeMultipleRegisters, "only reads and writes are served");
    fuzzCheck(answer.pdu == sim::Bytes(pdu.begin(), pdu.begin() + echoSize), "a write echoes address and quantity");
    sim::RegisterBytes written {};
    fuzzCheck(pdu.size() == 6 + written.size(), "a write served carries the whole block");
    std::copy(pdu.begin() + 6, pdu.end(), written.begin());
    std::string reason;
    fuzzCheck(device.pending() == sim::fromRegisterBytes(written) && sim::isUsable(device.pending(), &reason),
              "a write served stores exactly the usable parameters sent");
    return 0;
}
