#ifndef WINDOWSVERSION_H
#define WINDOWSVERSION_H

// Whether netsh knows the options that came after Windows XP (store=active).
namespace WindowsVersion {

// True for every version after XP (5.1): Server 2003 and XP x64 (5.2), Vista
// (6.0) and later.
bool isAfterXp(unsigned long major, unsigned long minor);

// The same for the running system; false on other systems, which have no netsh.
bool runningIsAfterXp();

} // namespace WindowsVersion

#endif // WINDOWSVERSION_H
