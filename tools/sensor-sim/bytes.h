// Fields of the wire formats (Modbus MBAP header and PDU, ARP), all big-endian, and
// hexadecimal text for the log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;

inline void appendWord(Bytes &bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value));
}

inline void appendLong(Bytes &bytes, std::uint32_t value)
{
    appendWord(bytes, static_cast<std::uint16_t>(value >> 16));
    appendWord(bytes, static_cast<std::uint16_t>(value));
}

// The 16-bit field at offset `at`; the caller has checked that two bytes are there.
inline std::uint16_t wordAt(const Bytes &bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes.at(at) << 8 | bytes.at(at + 1));
}

// value in `digits` hexadecimal digits, upper case as in 0xFA10, or lower as in a MAC.
inline std::string hexText(unsigned value, int digits, bool upperCase = true)
{
    const std::string_view symbols = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (auto at = text.rbegin(); at != text.rend(); ++at, value >>= 4)
        *at = symbols.at(value & 0xFU);
    return text;
}

} // namespace sim
