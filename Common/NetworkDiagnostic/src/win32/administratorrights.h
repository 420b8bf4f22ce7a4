#ifndef WIN32_ADMINISTRATORRIGHTS_H
#define WIN32_ADMINISTRATORRIGHTS_H

namespace win32 {

// Whether this process runs elevated, with an administrator's full token (as
// "Run as administrator" starts it); false when the token cannot be read.
bool processIsElevated();

} // namespace win32

#endif // WIN32_ADMINISTRATORRIGHTS_H
