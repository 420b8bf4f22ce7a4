#include "workingfolderlock.h"

#include <QDebug>
#include <QDir>

WorkingFolderLock::WorkingFolderLock()
    : lock(QDir::current().filePath(fileName()))
{
    // A live holder keeps its lock however long it runs; only a dead one's is stale.
    lock.setStaleLockTime(0);
}

bool WorkingFolderLock::take(QString *refusal)
{
    if (lock.tryLock(0))
        return true;
    const QString folder = QDir::toNativeSeparators(QDir::currentPath());
    if (lock.error() != QLockFile::LockFailedError) {
        *refusal = tr("Miralto cannot create its lock file %1 in the folder %2, so it cannot make sure that no other "
                      "Miralto works there. Start it from a folder you may write to.")
                           .arg(fileName(), folder);
        qWarning() << "[CONTROLLER] Lock file cannot be created :" << lock.error();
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
