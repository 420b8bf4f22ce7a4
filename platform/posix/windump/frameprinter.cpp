/*
 * Turns one captured frame into a line of text. frameText copies the captured bytes into a Frame,
 * reads the Ethernet header and hands an ARP payload to arpText; other payloads are named by their
 * type but not decoded. The accessors of Frame compare the range with the bytes held before they
 * read, so a frame cut short ends in "[|ether]" or "[|arp]". The length printed is header.len, the
 * size on the wire, which can be larger than the bytes captured.
 */
#include "frameprinter.h"

#include <ctime>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t etherHeaderLength = 14;
constexpr std::size_t etherAddressLength = 6;
constexpr std::uint16_t etherTypeIpv4 = 0x0800;
constexpr std::uint16_t etherTypeArp = 0x0806;
constexpr std::uint16_t etherTypeVlan = 0x8100;
constexpr std::uint16_t etherTypeIpv6 = 0x86dd;
// Smaller values in the type field are an 802.3 length.
constexpr std::uint16_t etherTypeMinimum = 0x0600;

// RFC 826: the fixed part (ar$hrd, ar$pro, ar$hln, ar$pln, ar$op), then the
// sender and target hardware and protocol addresses.
constexpr std::size_t arpFixedLength = 8;
constexpr std::uint16_t arpHardwareEthernet = 1;
constexpr std::uint8_t arpIpv4Length = 4;
constexpr std::uint16_t arpOpRequest = 1;
constexpr std::uint16_t arpOpReply = 2;

// Fills with zeros on the left and never cuts: 7 at width 2 gives "07", and 1234 microseconds at
// width 6 give "001234".
std::string padded(long value, std::size_t width)
{
    std::string text = std::to_string(value);
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

// Takes four bits at a time from the highest digit down: 0x0806 with four digits starts at shift
// 12 and gives "0806". Bits above the digits asked for are dropped.
std::string hex(unsigned value, int digits)
{
    constexpr std::string_view hexDigits = "0123456789abcdef";
    std::string text;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        text += hexDigits[(value >> static_cast<unsigned>(shift)) & 0xfU];
    return text;
}

// A captured frame, read only through accessors that check its length first.
class Frame
{
public:
    explicit Frame(std::vector<std::uint8_t> captured)
        : bytes(std::move(captured))
    { }

    // Comparing count with what is left after offset avoids the sum offset + count, which could
    // wrap. Of 42 bytes, offset 40 with count 2 fits, offset 41 with count 2 does not.
    bool has(std::size_t offset, std::size_t count) const
    {
        return offset <= bytes.size() && count <= bytes.size() - offset;
    }

    bool byteAt(std::size_t offset, std::uint8_t *value) const
    {
        if (!has(offset, 1))
            return false;
        *value = bytes[offset];
        return true;
    }

    // Network byte order, high byte first: 0x08 followed by 0x06 reads as 0x0806. The value is
    // left alone when the word does not fit.
    bool wordAt(std::size_t offset, std::uint16_t *value) const
    {
        if (!has(offset, 2))
            return false;
        *value = static_cast<std::uint16_t>((bytes[offset] << 8U) | bytes[offset + 1]);
        return true;
    }

    std::string macAt(std::size_t offset) const
    {
        if (!has(offset, etherAddressLength))
            return std::string();
        std::string text;
        for (std::size_t i = 0; i < etherAddressLength; ++i)
            text += (i == 0 ? "" : ":") + hex(bytes[offset + i], 2);
        return text;
    }

    std::string ipv4At(std::size_t offset) const
    {
        if (!has(offset, arpIpv4Length))
            return std::string();
        std::string text;
        for (std::size_t i = 0; i < arpIpv4Length; ++i)
            text += (i == 0 ? "" : ".") + std::to_string(bytes[offset + i]);
        return text;
    }

private:
    std::vector<std::uint8_t> bytes;
};

std::string timeStamp(const struct timeval &time)
{
    const std::time_t seconds = time.tv_sec;
    struct tm local
    {
    };
    localtime_r(&seconds, &local);
    return padded(local.tm_hour, 2) + ":" + padded(local.tm_min, 2) + ":" + padded(local.tm_sec, 2) + "." +
            padded(time.tv_usec, 6);
}

std::string etherTypeName(std::uint16_t type)
{
    switch (type) {
    case etherTypeIpv4:
        return "IPv4";
    case etherTypeArp:
        return "ARP";
    case etherTypeVlan:
        return "802.1Q";
    case etherTypeIpv6:
        return "IPv6";
    default:
        return "Unknown";
    }
}

std::string arpText(const Frame &frame, std::size_t at)
{
    std::uint16_t hardware = 0;
    std::uint16_t protocol = 0;
    std::uint8_t hardwareLength = 0;
    std::uint8_t protocolLength = 0;
    std::uint16_t operation = 0;
    if (!frame.wordAt(at, &hardware) || !frame.wordAt(at + 2, &protocol) || !frame.byteAt(at + 4, &hardwareLength) ||
        !frame.byteAt(at + 5, &protocolLength) || !frame.wordAt(at + 6, &operation))
        return "[|arp]";
    // The offsets below hold for six-byte hardware and four-byte protocol addresses. Other
    // combinations are named in decimal, so protocol 0x86dd prints as 34525.
    if (hardware != arpHardwareEthernet || protocol != etherTypeIpv4 || hardwareLength != etherAddressLength ||
        protocolLength != arpIpv4Length)
        return "arp, hardware type " + std::to_string(hardware) + ", protocol " + std::to_string(protocol);

    const std::size_t senderMac = at + arpFixedLength;
    const std::size_t senderIp = senderMac + etherAddressLength;
    // With at = 14 the sender's MAC starts at 22, its IP at 28 and the target's IP at 38; the
    // target's MAC between them is skipped.
    const std::size_t targetIp = senderIp + arpIpv4Length + etherAddressLength;
    // One check spans the 20 bytes from the sender's MAC to the end of the target's IP, so the
    // address texts below cannot come back empty.
    if (!frame.has(senderMac, targetIp + arpIpv4Length - senderMac))
        return "[|arp]";
    if (operation == arpOpRequest)
        return "arp who-has " + frame.ipv4At(targetIp) + " tell " + frame.ipv4At(senderIp);
    if (operation == arpOpReply)
        return "arp reply " + frame.ipv4At(senderIp) + " is-at " + frame.macAt(senderMac);
    return "arp, operation " + std::to_string(operation);
}

} // namespace

std::string frameText(int linkType, const struct pcap_pkthdr &header, const std::uint8_t *data)
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic): libpcap gives the frame as start and length
    const Frame frame(std::vector<std::uint8_t>(data, data + header.caplen));
    const std::string time = timeStamp(header.ts);
    const std::string length = std::to_string(header.len);
    if (linkType != DLT_EN10MB)
        return time + " link-type " + std::to_string(linkType) + ", length " + length;

    std::uint16_t type = 0;
    if (!frame.has(0, etherHeaderLength) || !frame.wordAt(2 * etherAddressLength, &type))
        return time + " [|ether]";
    // The frame holds the destination first, at offset 0, and the source at 6; the line names the
    // source first.
    const std::string addresses = frame.macAt(etherAddressLength) + " > " + frame.macAt(0);
    if (type < etherTypeMinimum)
        return time + " " + addresses + ", 802.3, length " + length + ": frame not decoded";
    // The type is compared as it stands at offset 12, so an ARP packet behind a VLAN tag counts as
    // 802.1Q and is not decoded.
    const std::string body = type == etherTypeArp ? arpText(frame, etherHeaderLength) : "frame not decoded";
    return time + " " + addresses + ", ethertype " + etherTypeName(type) + " (0x" + hex(type, 4) + "), length " +
            length + ": " + body;
}
