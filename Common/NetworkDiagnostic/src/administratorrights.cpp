/*
 * Asks Windows whether the process is elevated; elsewhere answers true.
 */
#include "administratorrights.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include "win32/administratorrights.h"
#endif

bool AdministratorRights::held()
{
#ifdef Q_OS_WIN
    return win32::processIsElevated();
#else
    return true;
#endif
}
