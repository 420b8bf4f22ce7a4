// The IP Helper's neighbour and address tables need the Vista API level, set
// before any header brings windows.h in, and winsock2.h before the rest (each
// in a block of its own, so that the order stays).
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0600
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#endif
#include <winsock2.h>

#include <ws2ipdef.h>

#include <iphlpapi.h>

#include <netioapi.h>

#include "neighbourtable.h"

#include <algorithm>

namespace win32 {

std::vector<NeighbourRow> resolvedNeighbours()
{
    std::vector<NeighbourRow> rows;
    PMIB_IPNET_TABLE2 table = nullptr;
    if (GetIpNetTable2(AF_INET, &table) != NO_ERROR)
        return rows;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IPNET_ROW2 &entry = table->Table[i];
        if (entry.State == NlnsUnreachable || entry.State == NlnsIncomplete)
            continue;
        NeighbourRow row;
        row.interfaceIndex = entry.InterfaceIndex;
        row.address = ntohl(entry.Address.Ipv4.sin_addr.s_addr);
        row.macLength = std::min<unsigned long>(entry.PhysicalAddressLength, sizeof(row.mac));
        std::copy(entry.PhysicalAddress, entry.PhysicalAddress + row.macLength, row.mac);
        rows.push_back(row);
    }
    FreeMibTable(table);
    return rows;
}

// The IPv4 form (DeleteIpNetEntry): Wine has no DeleteIpNetEntry2, and a
// missing import would stop the program from starting there.
bool forgetNeighbour(unsigned long interfaceIndex, unsigned long address)
{
    MIB_IPNETROW row {};
    row.dwIndex = interfaceIndex;
    row.dwAddr = htonl(address);
    return DeleteIpNetEntry(&row) == NO_ERROR;
}

DadState addressDadState(unsigned long interfaceIndex, unsigned long address)
{
    // The look-up needs only the interface and the address; the row's other
    // defaults (InitializeUnicastIpAddressEntry) do not matter to it, and Wine
    // lacks that function.
    MIB_UNICASTIPADDRESS_ROW row {};
    row.InterfaceIndex = interfaceIndex;
    row.Address.si_family = AF_INET;
    row.Address.Ipv4.sin_family = AF_INET;
    row.Address.Ipv4.sin_addr.s_addr = htonl(address);
    if (GetUnicastIpAddressEntry(&row) != NO_ERROR)
        return DadState::Absent;
    switch (row.DadState) {
    case IpDadStatePreferred:
    case IpDadStateDeprecated:
        return DadState::Usable;
    case IpDadStateDuplicate:
        return DadState::Duplicate;
    case IpDadStateInvalid:
    case IpDadStateTentative:
        break;
    }
    return DadState::Tentative;
}

} // namespace win32
