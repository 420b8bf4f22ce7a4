/*
 * Wraps the Windows calls that end one process or a job of processes. The job handle travels as a
 * plain pointer, which the caller owns and gives back to closeJob.
 */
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

void *createKillingJob()
{
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
    // Without this limit, closing the last handle would leave the job's processes running.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

bool assignToJob(void *job, unsigned long processId)
{
    // Assigning a process to a job requires both of these rights on its handle.
    HANDLE process = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, processId);
    if (!process)
        return false;
    const bool assigned = AssignProcessToJobObject(job, process) != FALSE;
    // Membership in the job does not depend on this handle.
    CloseHandle(process);
    return assigned;
}

bool terminateJob(void *job)
{
    return TerminateJobObject(job, 1) != FALSE;
}

void closeJob(void *job)
{
    CloseHandle(job);
}

} // namespace win32
