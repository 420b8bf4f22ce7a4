#include "adapteridentity.h"

// winsock2.h before windows.h (through iphlpapi.h), or winsock.h clashes.
#include <winsock2.h>

#include <iphlpapi.h>
#include <netioapi.h>

#include <array>
#include <cstdio>
#include <vector>

namespace win32 {

namespace {

std::string guidText(const GUID &guid)
{
    std::array<char, 39> text {};
    std::snprintf(text.data(), text.size(), "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return std::string(text.data());
}

} // namespace

std::string adapterGuid(unsigned long interfaceIndex)
{
    if (interfaceIndex == 0)
        return std::string();
    const ULONG flags =
            GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    // The list can grow between the size query and the call: try again then.
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                                      reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data()), &size);
    }
    if (result != NO_ERROR)
        return std::string();

    for (auto *adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data()); adapter; adapter = adapter->Next) {
        // The same choice as Qt's interface list makes for its index.
        const unsigned long index = adapter->Ipv6IfIndex != 0 ? adapter->Ipv6IfIndex : adapter->IfIndex;
        if (index != interfaceIndex)
            continue;
        GUID guid;
        if (ConvertInterfaceLuidToGuid(&adapter->Luid, &guid) != NO_ERROR)
            return std::string();
        return guidText(guid);
    }
    return std::string();
}

} // namespace win32
