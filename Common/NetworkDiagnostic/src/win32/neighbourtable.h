#ifndef WIN32_NEIGHBOURTABLE_H
#define WIN32_NEIGHBOURTABLE_H

#include <vector>

namespace win32 {

// One resolved row of the PC's IPv4 neighbour table. The address in host
// byte order; the MAC's bytes as the table holds them (length 6 for Ethernet).
struct NeighbourRow
{
    unsigned long interfaceIndex = 0;
    unsigned long address = 0;
    unsigned char mac[32] = {};
    unsigned long macLength = 0;
};

// The rows that are neither unreachable nor incomplete; empty when the table
// cannot be read.
std::vector<NeighbourRow> resolvedNeighbours();

// Drops the row of the address (host byte order) on the interface; false when
// there was none or the PC does not let this process change the table.
bool forgetNeighbour(unsigned long interfaceIndex, unsigned long address);

// Where duplicate address detection stands for an address (host byte order)
// of the interface.
enum class DadState { Absent, Tentative, Usable, Duplicate };
DadState addressDadState(unsigned long interfaceIndex, unsigned long address);

} // namespace win32

#endif // WIN32_NEIGHBOURTABLE_H
