#ifndef WIN32_WINDOWSVERSION_H
#define WIN32_WINDOWSVERSION_H

namespace win32 {

// The running Windows's own version numbers (5.1 for XP, 10.0 for Windows 10
// and 11), not the ones GetVersionEx shows a program without a compatibility
// manifest (at most 6.2). False when neither query answers.
bool windowsVersion(unsigned long *major, unsigned long *minor);

} // namespace win32

#endif // WIN32_WINDOWSVERSION_H
