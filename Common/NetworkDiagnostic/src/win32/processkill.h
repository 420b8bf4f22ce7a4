#ifndef WIN32_PROCESSKILL_H
#define WIN32_PROCESSKILL_H

namespace win32 {

// Ends the process at once (exit code 1); false when it cannot be opened for
// that, for example because it has ended already.
bool terminateProcess(unsigned long processId);

// A job object that ends every process in it, and every process those start,
// when it is terminated or its handle closed. Null when none could be made.
void *createKillingJob();
// Puts the process into the job; the processes it starts from then on follow.
bool assignToJob(void *job, unsigned long processId);
// Ends every process of the job (exit code 1).
bool terminateJob(void *job);
void closeJob(void *job);

} // namespace win32

#endif // WIN32_PROCESSKILL_H
