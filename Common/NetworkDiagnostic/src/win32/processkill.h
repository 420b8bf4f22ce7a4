#ifndef WIN32_PROCESSKILL_H
#define WIN32_PROCESSKILL_H

namespace win32 {

// Ends the process at once (exit code 1); false when it cannot be opened for
// that, for example because it has ended already.
bool terminateProcess(unsigned long processId);

} // namespace win32

#endif // WIN32_PROCESSKILL_H
