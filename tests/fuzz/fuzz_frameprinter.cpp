// The capture stand-in's line for one frame. The input's first byte picks the
// link type (0: Ethernet, as captured live; others as they are), the next
// eight give the time stamp and the rest is the captured frame.
// Properties: one line, without control characters, that begins with the time
// as HH:MM:SS.uuuuuu; an ARP request is printed in the form that the device
// list reads.
#include "frameprinter.h"
#include "fuzzcheck.h"

#include <algorithm>
#include <cstring>
#include <regex>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    constexpr std::size_t headerSize = 9;
    if (size < headerSize)
        return 0;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic): the fuzzer's bytes
    const std::vector<std::uint8_t> input(data, data + size);
    const int linkType = input.at(0) == 0 ? DLT_EN10MB : input.at(0);
    std::uint32_t seconds = 0;
    std::uint32_t microseconds = 0;
    std::memcpy(&seconds, &input.at(1), sizeof seconds);
    std::memcpy(&microseconds, &input.at(5), sizeof microseconds);
    const std::vector<std::uint8_t> frame(input.begin() + headerSize, input.end());
    pcap_pkthdr header {};
    header.ts.tv_sec = seconds;
    // libpcap hands on a file's microseconds as they are, out of range or not.
    header.ts.tv_usec = microseconds % 1000000;
    header.caplen = static_cast<bpf_u_int32>(frame.size());
    header.len = header.caplen + (microseconds >> 24U);

    const std::string line = frameText(linkType, header, frame.data());
    for (const char c : line)
        fuzzCheck(static_cast<unsigned char>(c) >= 0x20 && c != '\x7f', "the line holds no control characters");
    static const std::regex time("^[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6} .*");
    fuzzCheck(std::regex_match(line, time), "the line begins with the time stamp");

    // Ethernet, ARP, then hardware Ethernet, protocol IPv4, lengths 6 and 4, operation request.
    static const std::vector<std::uint8_t> requestStart {0x08, 0x06, 0x00, 0x01, 0x08, 0x00, 0x06, 0x04, 0x00, 0x01};
    constexpr std::size_t arpRequestSize = 42;
    constexpr std::size_t typeOffset = 12;
    const bool arpRequest = linkType == DLT_EN10MB && frame.size() >= arpRequestSize &&
            std::equal(requestStart.begin(), requestStart.end(), frame.begin() + typeOffset);
    static const std::regex request(".* length [0-9]+: arp who-has [0-9.]+ tell [0-9.]+$");
    if (arpRequest)
        fuzzCheck(std::regex_match(line, request), "an ARP request is printed as the device list reads it");
    return 0;
}
