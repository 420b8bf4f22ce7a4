#ifndef FRAMEPRINTER_H
#define FRAMEPRINTER_H

#include <pcap/pcap.h>

#include <cstdint>
#include <string>

// The capture stand-in's line for one frame, without its line feed: time,
// link-level header, then what the frame carries. data holds header.caplen
// bytes. Kept apart from the capture so that the fuzz tests reach it.
std::string frameText(int linkType, const struct pcap_pkthdr &header, const std::uint8_t *data);

#endif // FRAMEPRINTER_H
