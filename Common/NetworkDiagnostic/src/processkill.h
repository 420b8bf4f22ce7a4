#ifndef PROCESSKILL_H
#define PROCESSKILL_H

#include <QtGlobal>

namespace ProcessKill {

// Ends the process at once, without giving it a chance to clean up; false
// when it cannot be ended (no such process, or not ours).
bool kill(qint64 processId);

} // namespace ProcessKill

#endif // PROCESSKILL_H
