/*
 * Compares Windows version numbers with those of XP; a version that cannot be read counts as not
 * later.
 */
#include "windowsversion.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include "win32/windowsversion.h"
#endif

namespace {

const unsigned long xpMajor = 5;
const unsigned long xpMinor = 1;

} // namespace

bool WindowsVersion::isAfterXp(unsigned long major, unsigned long minor)
{
    // 5.2 passes by its minor number, 6.0 by its major alone.
    return major > xpMajor || (major == xpMajor && minor > xpMinor);
}

bool WindowsVersion::runningIsAfterXp()
{
#ifdef Q_OS_WIN
    unsigned long major = 0;
    unsigned long minor = 0;
    return win32::windowsVersion(&major, &minor) && isAfterXp(major, minor);
#else
    return false;
#endif
}
