#ifndef WORKINGFOLDERLOCK_H
#define WORKINGFOLDERLOCK_H

#include <QCoreApplication>
#include <QLockFile>
#include <QString>

// Only one Miralto, window or command line, works in a folder at a time: each
// runs at its start the restore.txt it finds there, which would take away the
// temporary address of another one still at work in the same folder. The lock
// file is held until the process ends, however it ends (exit() included);
// the lock of a process that died does not count (QLockFile finds its process
// gone). One lock is held per process.
class WorkingFolderLock
{
    Q_DECLARE_TR_FUNCTIONS(WorkingFolderLock)

public:
    // The lock file in the current folder.
    WorkingFolderLock();
    ~WorkingFolderLock();
    WorkingFolderLock(const WorkingFolderLock &) = delete;
    WorkingFolderLock &operator=(const WorkingFolderLock &) = delete;

    // True when this process now holds the folder. Otherwise false, and
    // refusal tells the technician who holds it and what to do.
    bool take(QString *refusal);

    static QString fileName() { return QStringLiteral("miralto.lock"); }

private:
    QLockFile lock;
};

#endif // WORKINGFOLDERLOCK_H
