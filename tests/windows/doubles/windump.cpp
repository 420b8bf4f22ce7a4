// Double of the capture program for the Wine gate (Wine has no capture
// driver). "-D" lists the adapters that GetAdaptersAddresses gives, as the
// capture program names them: "N.\Device\NPF_{GUID} (friendly name)", the
// GUID being the adapter's AdapterName. A capture ("-i N" among the
// arguments) prints the lab device's announcement at its factory address in
// the classic form, "... arp who-has 192.168.0.10 tell 192.168.0.10", and
// then waits until it is ended.
#include <winsock2.h>

#include <iphlpapi.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char *const announcement = "00:00:00.000000 00:11:22:33:44:55 > ff:ff:ff:ff:ff:ff, ethertype ARP (0x0806), "
                                 "length 42: arp who-has 192.168.0.10 tell 192.168.0.10\n";

int listAdapters()
{
    ULONG size = 16384;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST, nullptr,
                                      reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data()), &size);
    }
    if (result != NO_ERROR) {
        std::fprintf(stderr, "GetAdaptersAddresses failed: %lu\n", result);
        return 1;
    }
    int number = 0;
    for (auto *adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data()); adapter; adapter = adapter->Next) {
        if (adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK)
            continue;
        char name[256] = {};
        WideCharToMultiByte(CP_UTF8, 0, adapter->FriendlyName, -1, name, sizeof(name) - 1, nullptr, nullptr);
        std::printf("%d.\\Device\\NPF_%s (%s)\r\n", ++number, adapter->AdapterName, name);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-D") == 0)
            return listAdapters();
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-i", 2) == 0) {
            std::fputs(announcement, stdout);
            std::fflush(stdout);
            Sleep(INFINITE);
        }
    }
    std::fprintf(stderr, "WinDump double: -D or -i N expected\n");
    return 1;
}
