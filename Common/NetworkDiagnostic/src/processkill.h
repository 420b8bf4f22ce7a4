#ifndef PROCESSKILL_H
#define PROCESSKILL_H

#include <QtGlobal>

namespace ProcessKill {

// Ends the process at once, without giving it a chance to clean up; false
// when it cannot be ended (no such process, or not ours).
bool kill(qint64 processId);

// A child process together with every process it starts: ending the child
// alone would leave a program it started running on (netsh adding an address
// after the restore ran). Windows: a job object; elsewhere the child's
// descendants as the process table shows them when they are ended.
class ProcessTree
{
public:
    ProcessTree();
    ~ProcessTree();
    ProcessTree(const ProcessTree &) = delete;
    ProcessTree &operator=(const ProcessTree &) = delete;

    // Takes in the started child, before it is given anything to run, so that
    // whatever it starts belongs to the tree. False when it cannot be.
    bool adopt(qint64 processId);
    // Ends the child and every process it started.
    void killAll();

private:
    qint64 root = 0;
    // The job object that holds the tree; Windows only.
    [[maybe_unused]] void *job = nullptr;
};

} // namespace ProcessKill

#endif // PROCESSKILL_H
