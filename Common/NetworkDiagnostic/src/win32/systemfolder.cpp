/*
 * Queries the length of the system folder's path, then fetches the path itself.
 */
#include "systemfolder.h"

#include <windows.h>

namespace win32 {

std::wstring systemFolder()
{
    const UINT size = GetSystemDirectoryW(nullptr, 0);
    if (size == 0)
        return std::wstring();
    std::wstring folder(size, L'\0');
    const UINT length = GetSystemDirectoryW(&folder[0], size);
    // The first size counts the terminating null, a successful length does not.
    if (length == 0 || length >= size)
        return std::wstring();
    folder.resize(length);
    return folder;
}

} // namespace win32
