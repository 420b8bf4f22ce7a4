// The Win32 functions that Miralto calls on Windows, run for real: built with
// mingw-w64 and run under Wine by scripts/gates/wine.sh. Plain C++ without Qt,
// since no Qt for Windows exists here. Prints one line per failed check and
// ends with status 1 when any failed.
#include "adapteridentity.h"
#include "consolecodepage.h"
#include "processkill.h"
#include "windowsversion.h"

#include "codepagecases.h"

#include <winsock2.h>

#include <iphlpapi.h>
#include <netioapi.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int failures = 0;

void check(bool condition, const std::string &what)
{
    if (!condition) {
        ++failures;
        std::printf("FAIL: %s\n", what.c_str());
    }
}

std::string hex(const std::string &bytes)
{
    std::string text;
    for (const unsigned char byte : bytes) {
        char pair[4];
        std::snprintf(pair, sizeof(pair), "%02x", byte);
        text += pair;
    }
    return text;
}

std::vector<unsigned char> adapterList()
{
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer(size);
    ULONG result =
            GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data()), &size);
    if (result == ERROR_BUFFER_OVERFLOW) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data()),
                                      &size);
    }
    check(result == NO_ERROR, "GetAdaptersAddresses answers");
    if (result != NO_ERROR)
        buffer.clear();
    return buffer;
}

// Every adapter's GUID, found from the index Qt gives it, is the adapter name
// that GetAdaptersAddresses reports (what the capture driver's device names
// carry); an index no adapter has gives none.
void adapterIdentity()
{
    const std::vector<unsigned char> buffer = adapterList();
    int adapters = 0;
    unsigned long highest = 0;
    for (auto *adapter = buffer.empty() ? nullptr : reinterpret_cast<const IP_ADAPTER_ADDRESSES *>(buffer.data());
         adapter; adapter = adapter->Next) {
        ++adapters;
        const unsigned long index = adapter->Ipv6IfIndex != 0 ? adapter->Ipv6IfIndex : adapter->IfIndex;
        highest = index > highest ? index : highest;
        const std::string guid = win32::adapterGuid(index);
        std::printf("adapter index %lu: AdapterName %s, GUID %s\n", index, adapter->AdapterName, guid.c_str());
        check(guid == adapter->AdapterName, "GUID of index " + std::to_string(index) + " is the AdapterName");
        check(guid.size() == 38 && guid.front() == '{' && guid.back() == '}', "GUID in braces: " + guid);
    }
    check(adapters > 0, "at least one adapter");
    check(win32::adapterGuid(0).empty(), "index 0 names no adapter");
    check(win32::adapterGuid(highest + 1000).empty(), "an unused index names no adapter");
}

void codePages()
{
    for (const CodePageCase &row : codePageCases) {
        const std::u16string text(row.text);
        std::string bytes = "untouched";
        const bool encoded = win32::encodeInCodePage(row.codePage, reinterpret_cast<const wchar_t *>(text.data()),
                                                     static_cast<int>(text.size()), &bytes);
        if (row.bytes) {
            check(encoded && bytes == row.bytes,
                  std::string(row.name) + ": got " + (encoded ? hex(bytes) : "refused") + ", want " + hex(row.bytes));
        } else {
            check(!encoded && bytes == "untouched", std::string(row.name) + ": not refused, got " + hex(bytes));
        }
    }
    // The way back, as the console reads a byte of code page 850.
    wchar_t wide[2] = {};
    check(MultiByteToWideChar(850, MB_ERR_INVALID_CHARS, "\x84", 1, wide, 1) == 1 && wide[0] == 0x00e4,
          "byte 0x84 of code page 850 is U+00E4");
}

void version()
{
    unsigned long major = 0;
    unsigned long minor = 0;
    check(win32::windowsVersion(&major, &minor), "windowsVersion answers");
    OSVERSIONINFOW shown {};
    shown.dwOSVersionInfoSize = sizeof(shown);
    check(GetVersionExW(&shown) != FALSE, "GetVersionExW answers");
    std::printf("Windows version %lu.%lu (GetVersionEx shows %lu.%lu)\n", major, minor, shown.dwMajorVersion,
                shown.dwMinorVersion);
    check(major >= 5, "a Windows version number");
    // GetVersionEx may show less than the truth to a program without a manifest, never more.
    check(major > shown.dwMajorVersion || (major == shown.dwMajorVersion && minor >= shown.dwMinorVersion),
          "the real version is at least the one GetVersionEx shows");
}

// Starts this program again as a child that never ends by itself, and ends it.
void processKill(const wchar_t *self)
{
    std::wstring commandLine = std::wstring(L"\"") + self + L"\" child";
    STARTUPINFOW startup {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child {};
    const bool started = CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                        &startup, &child) != FALSE;
    check(started, "child started");
    if (!started)
        return;
    check(WaitForSingleObject(child.hProcess, 0) == WAIT_TIMEOUT, "child runs");
    check(win32::terminateProcess(child.dwProcessId), "terminateProcess ends the child");
    check(WaitForSingleObject(child.hProcess, 10000) == WAIT_OBJECT_0, "child ended within 10 s");
    DWORD exitCode = 0;
    check(GetExitCodeProcess(child.hProcess, &exitCode) && exitCode == 1, "child's exit code is 1");
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    check(!win32::terminateProcess(0), "process id 0 cannot be ended");
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    if (argc == 2 && std::wcscmp(argv[1], L"child") == 0) {
        // Ended only by the parent.
        Sleep(INFINITE);
        return 0;
    }
    adapterIdentity();
    codePages();
    version();
    processKill(argv[0]);
    std::printf("%s: %d failed checks\n", failures == 0 ? "PASS" : "FAIL", failures);
    return failures == 0 ? 0 : 1;
}
