#include "workingfolderlock.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <cstdlib>

namespace {

// The lock this process holds. The window's EXIT ends the process with exit(),
// which destroys no local object: an exit handler removes the lock file then.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): one for the process, by design
QLockFile *heldLock = nullptr;

void releaseHeldLock()
{
    if (heldLock)
        heldLock->unlock();
}

} // namespace

WorkingFolderLock::WorkingFolderLock()
    : lock(QDir::current().filePath(fileName()))
{
    // A live holder keeps its lock however long it runs; only a dead one's is stale.
    lock.setStaleLockTime(0);
}

WorkingFolderLock::~WorkingFolderLock()
{
    if (heldLock == &lock)
        heldLock = nullptr;
}

bool WorkingFolderLock::take(QString *refusal)
{
    if (lock.tryLock(0)) {
        static const bool handlerInstalled = std::atexit(&releaseHeldLock) == 0;
        if (!handlerInstalled)
            qWarning() << "[CONTROLLER] No exit handler for the lock file";
        heldLock = &lock;
        return true;
    }
    const QString folder = QDir::toNativeSeparators(QDir::currentPath());
    if (lock.error() != QLockFile::LockFailedError) {
        *refusal = tr("Miralto cannot create its lock file %1 in the folder %2, so it cannot make sure that no other "
                      "Miralto works there. Start it from a folder you may write to.")
                           .arg(fileName(), folder);
        qWarning() << "[CONTROLLER] Lock file cannot be created :" << lock.error();
        return false;
    }
    // A lock file that this user may not remove (one left by an ended Miralto
    // of another user, say) means a folder Miralto cannot work in anyway.
    if (!QFileInfo(QDir::currentPath()).isWritable()) {
        *refusal = tr("The working folder %1 cannot be written by this user: Miralto can neither remove the lock "
                      "file %2 found there nor write its own files. Start it from a folder you may write to.")
                           .arg(folder, fileName());
        qWarning() << "[CONTROLLER] Working folder cannot be written, lock file left in it";
        return false;
    }
    qint64 pid = 0;
    QString hostName;
    QString program;
    if (lock.getLockInfo(&pid, &hostName, &program))
        *refusal = tr("Another Miralto (%1, process %2) is already working in the folder %3.")
                           .arg(program, QString::number(pid), folder);
    else
        *refusal = tr("Another Miralto is already working in the folder %1.").arg(folder);
    *refusal += QLatin1Char(' ') +
            tr("Two at once would remove each other's temporary address: close the other Miralto or miralto-cli, "
               "or start this one from another folder.");
    qWarning() << "[CONTROLLER] Working folder in use by process" << pid << program;
    return false;
}
