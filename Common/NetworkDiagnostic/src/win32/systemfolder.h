#ifndef WIN32_SYSTEMFOLDER_H
#define WIN32_SYSTEMFOLDER_H

#include <string>

namespace win32 {

// Windows' system folder (C:\Windows\system32), where cmd.exe and netsh.exe
// are; empty when the system does not say.
std::wstring systemFolder();

} // namespace win32

#endif // WIN32_SYSTEMFOLDER_H
