#ifndef WIN32_ADAPTERIDENTITY_H
#define WIN32_ADAPTERIDENTITY_H

#include <string>

namespace win32 {

// The adapter's name, its GUID in braces ("{4D36E972-E325-11CE-BFC1-08002BE10318}"),
// by which the capture driver names its devices (\Device\NPF_{GUID}). The adapter is the one that Qt gives this index:
// its IPv6 interface index when it has one, else its IPv4 one. Empty when no adapter has the index.
std::string adapterGuid(unsigned long interfaceIndex);

} // namespace win32

#endif // WIN32_ADAPTERIDENTITY_H
