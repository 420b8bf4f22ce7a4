/*
 * Puts wide text on a Windows console directly, or converts it to bytes in the console's code page
 * for output that takes bytes.
 */
#include "console.h"

#include <io.h>
#include <windows.h>

namespace win32 {

bool writeConsole(int fileDescriptor, const std::wstring &text)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fileDescriptor));
    DWORD mode = 0;
    // GetConsoleMode fails for a file or a pipe, which tells redirected output from a console
    // before anything is written.
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return false;
    const wchar_t *remaining = text.data();
    auto length = static_cast<DWORD>(text.size());
    while (length > 0) {
        DWORD written = 0;
        // Still true after a failed write: part of the text may be on the screen, and false would
        // make the caller write all of it again as bytes.
        if (!WriteConsoleW(handle, remaining, length, &written, nullptr) || written == 0)
            return true;
        remaining += written;
        length -= written;
    }
    return true;
}

std::string consoleCodePageBytes(const std::wstring &text)
{
    if (text.empty())
        return std::string();
    UINT codePage = GetConsoleOutputCP();
    if (codePage == 0)
        codePage = GetOEMCP();
    const auto length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string(text.size(), '?');
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), length, &bytes[0], size, nullptr, nullptr);
    return bytes;
}

} // namespace win32
