/*
 * Ends single processes or whole process trees, through job objects on Windows and through signals
 * and /proc elsewhere. A tree is created first, then adopts its root process, and killAll works
 * from what adopt recorded. On Windows the destructor closes the job, which also ends whatever is
 * still in it; elsewhere destruction ends nothing.
 */
#include "processkill.h"

#ifdef Q_OS_WIN
#include "win32/processkill.h"
#else
#include <QDir>
#include <QFile>
#include <QMultiHash>

#include <csignal>
#include <sys/types.h>
#endif

#ifndef Q_OS_WIN
namespace {

// Every process's parent, from /proc/<pid>/stat: "pid (name) state ppid ...";
// the name may hold blanks and parentheses, so the fields after the last ")" count.
QMultiHash<qint64, qint64> childrenByParent()
{
    QMultiHash<qint64, qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QLatin1String("/proc/") + entry + QLatin1String("/stat"));
        // A process can end between the listing and this open; it is then left out.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // For "12 (a b) S 7 ..." the fields begin with "S" and "7", so index 1 is the parent.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
        if (fields.size() > 1)
            children.insert(fields.at(1).toLongLong(), pid);
    }
    return children;
}

} // namespace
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

ProcessKill::ProcessTree::ProcessTree()
{
#ifdef Q_OS_WIN
    job = win32::createKillingJob();
#endif
}

ProcessKill::ProcessTree::~ProcessTree()
{
#ifdef Q_OS_WIN
    if (job)
        win32::closeJob(job);
#endif
}

bool ProcessKill::ProcessTree::adopt(qint64 processId)
{
    // Recorded even when the job cannot take the process, because killAll falls back to ending
    // this one alone.
    root = processId;
#ifdef Q_OS_WIN
    return job && win32::assignToJob(job, static_cast<unsigned long>(processId));
#else
    return processId > 0;
#endif
}

void ProcessKill::ProcessTree::killAll()
{
#ifdef Q_OS_WIN
    if (job && win32::terminateJob(job))
        return;
    kill(root);
#else
    // To the system call, zero or a negative id means a group of processes, not one.
    if (root <= 0)
        return;
    // Stopped first, looked for again until no new one appears, then ended:
    // a stopped process starts nothing and is handed to no other parent.
    QList<qint64> tree {root};
    ::kill(static_cast<pid_t>(root), SIGSTOP);
    for (bool grown = true; grown;) {
        grown = false;
        const QMultiHash<qint64, qint64> children = childrenByParent();
        // The size is read anew each time, so children appended in this pass are searched too:
        // with 10 > 11 > 12 one pass finds both, and a second finds nothing new and ends the loop.
        for (int i = 0; i < tree.size(); ++i) {
            for (const qint64 child : children.values(tree.at(i))) {
                if (tree.contains(child))
                    continue;
                ::kill(static_cast<pid_t>(child), SIGSTOP);
                tree.append(child);
                grown = true;
            }
        }
    }
    // SIGKILL also ends stopped processes, so none has to be continued first.
    for (const qint64 pid : qAsConst(tree))
        kill(pid);
#endif
}
