#include "windowsversion.h"

#include <windows.h>

namespace win32 {

namespace {

using RtlGetVersionFunction = LONG(WINAPI *)(OSVERSIONINFOW *);

} // namespace

bool windowsVersion(unsigned long *major, unsigned long *minor)
{
    OSVERSIONINFOW info {};
    info.dwOSVersionInfoSize = sizeof(info);
    // RtlGetVersion is not in the import libraries of every tool chain; ntdll
    // is loaded in every process.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto rtlGetVersion = ntdll ? reinterpret_cast<RtlGetVersionFunction>(
                                               reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")))
                                     : nullptr;
    if (!(rtlGetVersion && rtlGetVersion(&info) == 0) && !GetVersionExW(&info))
        return false;
    *major = info.dwMajorVersion;
    *minor = info.dwMinorVersion;
    return true;
}

} // namespace win32
