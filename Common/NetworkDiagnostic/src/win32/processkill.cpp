#include "processkill.h"

#include <windows.h>

namespace win32 {

bool terminateProcess(unsigned long processId)
{
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, processId);
    if (!process)
        return false;
    const bool ended = TerminateProcess(process, 1) != FALSE;
    CloseHandle(process);
    return ended;
}

} // namespace win32
