#include "processkill.h"

#ifdef Q_OS_WIN
#include "win32/processkill.h"
#else
#include <csignal>
#include <sys/types.h>
#endif

bool ProcessKill::kill(qint64 processId)
{
    if (processId <= 0)
        return false;
#ifdef Q_OS_WIN
    return win32::terminateProcess(static_cast<unsigned long>(processId));
#else
    return ::kill(static_cast<pid_t>(processId), SIGKILL) == 0;
#endif
}
