/*
 * Asks the process's own access token whether it is elevated; a failed query counts as not
 * elevated.
 */
#include "administratorrights.h"

#include <windows.h>

namespace win32 {

bool processIsElevated()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation {};
    DWORD size = 0;
    const bool read = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) != FALSE;
    // Closed before the result is judged, so both outcomes release it.
    CloseHandle(token);
    return read && elevation.TokenIsElevated != 0;
}

} // namespace win32
