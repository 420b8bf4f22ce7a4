#include "adapteridentity.h"

// winsock2.h before windows.h (through iphlpapi.h), or winsock.h clashes.
#include <winsock2.h>

#include <iphlpapi.h>
#include <vector>

namespace win32 {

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
        // The capture driver names its devices after this very text.
        return adapter->AdapterName ? std::string(adapter->AdapterName) : std::string();
    }
    return std::string();
}

} // namespace win32
