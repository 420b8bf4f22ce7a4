/*
 * Gives an interface a temporary address through netsh and takes it away again, with a restore
 * script in the working directory as the record of what is still to be undone. A change first
 * undoes a pending one, ends early when the interface is already in the device's subnet, and
 * otherwise picks a free address, runs netsh on a worker and turns the result into success or an
 * undo. A non-null restoreFile marks an address as pending, and cfgMutex is held by whoever starts
 * a job. Each job also waits for the one stored in networkWork, so a job whose caller stopped
 * waiting still finishes before the next begins. The script is retired only once the address is
 * seen to be gone, which lets the next start pick up what was left.
 */
#include "networkchange.h"

#include "messages.h"
#include "netconfig.h"
#include "netsh.h"
#include "netshoutput.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// How long an added address may take to become usable: on Windows it is
// checked for duplicates on the segment first; on Linux it is usable at once.
const int usableWaitMs = 5000;
const int usablePollMs = 5;
// A restore script is a few lines; more is not read.
const qint64 restoreScriptMaxBytes = 65536;

// The path follows the working directory at the moment of the call, so a script is found again
// only while that directory is the same as when it was written.
QString restorePath()
{
    return QDir::currentPath() + QLatin1String("/restore.txt");
}

// A restore script that was run and checked: kept for reference, never run again.
void markRestoreDone()
{
    const QString done = QDir::currentPath() + QLatin1String("/restore.done");
    // QFile::rename does not overwrite an existing file, so the previous restore.done has to go
    // first.
    QFile::remove(done);
    // When the rename fails the script is deleted instead, because a restore.txt left in place
    // would be taken for a pending change at the next start.
    if (!QFile::rename(restorePath(), done))
        QFile::remove(restorePath());
}

} // namespace

NetworkChange::NetworkChange(QObject *parent)
    : QObject(parent)
    , netConfig(new NetConfig(this))
    , netsh(new Netsh(this))
{ }

NetworkChange::~NetworkChange()
{
    // The worker uses netsh, a child that QObject's destructor deletes after this body, so the job
    // must have ended by then. Deleting restoreFile frees only the object; a script still pending
    // stays on disk for restoreEarlierChange().
    networkWork.waitForFinished();
    delete restoreFile;
}

// Runs off the caller's thread, so it is static and works on copies and a NetConfig of its own.
// Only the Netsh object is shared, and the chain through networkWork keeps two jobs from using it
// at once.
NetworkChange::ChangeOutcome NetworkChange::changeAddress(Netsh *netsh, const QString &name, int index,
                                                          const PcAddress::Choice &choice, const QString &restoreScript,
                                                          const std::shared_ptr<std::atomic_bool> &cancelled)
{
    ChangeOutcome outcome;
    QFile restore(restoreScript);
    if (!netsh->setInterface(name, choice.address, choice.mask, false, &restore)) {
        outcome.mayHaveRun = netsh->lastChangeMayHaveRun();
        outcome.reason = netsh->lastFailureText();
        return outcome;
    }
    // From here on the address counts as added, so every failure below leads to its removal in
    // takeOutcome().
    outcome.mayHaveRun = true;
    NetConfig netConfig;
    QElapsedTimer waited;
    waited.start();
    // The state is read before the time is checked, so an address usable at once returns without a
    // sleep and one that becomes usable just at the limit still counts. A duplicate ends the wait
    // early. Otherwise the loop polls every 5 ms until 5000 ms have passed, reported as 5 s, or
    // until the cancel flag is seen.
    for (;;) {
        const NeighbourTable::AddressState state = netConfig.addressState(index, choice.address);
        if (state == NeighbourTable::AddressState::Usable) {
            outcome.done = true;
            outcome.usableAfterMs = waited.elapsed();
            return outcome;
        }
        if (state == NeighbourTable::AddressState::Duplicate) {
            outcome.reason = tr("another device on the segment already uses this address");
            return outcome;
        }
        if (cancelled->load() || waited.elapsed() >= usableWaitMs) {
            outcome.reason = state == NeighbourTable::AddressState::Absent
                    ? tr("the address was not on the interface after netsh had run")
                    : tr("the address was not usable within %1 s").arg(usableWaitMs / 1000);
            return outcome;
        }
        QThread::msleep(usablePollMs);
    }
}

NetworkChange::RestoreOutcome NetworkChange::restoreAddress(Netsh *netsh, const QString &restoreScript,
                                                            const QString &address)
{
    QFile restore(restoreScript);
    const bool ran = netsh->runScript(&restore);
    // The address decides, not netsh's result: a script that failed still counts as restored when
    // no interface holds the address. Whether it ran only selects the reason given when the
    // address remains.
    if (!NetConfig::pcHasAddress(address))
        return {true, QString()};
    return {false, ran ? tr("the address was still on the PC after netsh had run") : netsh->lastFailureText()};
}

void NetworkChange::clearOutcome()
{
    changeCancelled = false;
    changeFailure.clear();
}

bool NetworkChange::change(QObject *window, const QString &interfaceName, const QString &ip, const QString &mask,
                           const QList<quint32> &inUse)
{
    clearOutcome();
    if (interfaceName.isEmpty())
        return fail(MessageWarning, tr("Please select one interface"));
    // The lock is held through the whole wait for the worker, so a second request is turned away
    // at once instead of blocking. Its reason is kept for failure() but, unlike in fail(), no
    // message is emitted.
    if (!cfgMutex.tryLock()) {
        qDebug() << "[CONTROLLER] Cfg mutex not available - please wait";
        changeFailure = tr("another change of the PC's address is still running");
        return false;
    }
    const bool reachable = changeLocked(window, interfaceName, ip, mask, inUse);
    cfgMutex.unlock();
    return reachable;
}

bool NetworkChange::changeLocked(QObject *window, const QString &interfaceName, const QString &ip, const QString &mask,
                                 const QList<quint32> &inUse)
{
    // A new change never forgets an address the PC still holds.
    QString reason;
    // This must succeed before restoreFile and the temporary address are overwritten below, since
    // they are all that tells a later restore what to remove.
    if (restoreFile && !runRestore(window, &reason))
        return fail(MessageError, restoreFailedText(reason));

    const int index = netConfig->getInterfaceIndex(interfaceName);
    if (index < 1)
        return fail(MessageError, tr("Invalid interface, please check that connection is up"));
    // Success without a restoreFile: nothing was changed, so a later restore() finds nothing to
    // do.
    if (netConfig->isInInterfaceSubnet(index, ip)) {
        qDebug() << "[CONTROLLER] Network change unnecessary";
        return true;
    }
    if (!mayChangeFor(ip, mask))
        return false;
    const std::optional<PcAddress::Choice> choice = freeAddress(index, ip, mask, inUse);
    if (!choice)
        return false;
    // The object carries the path and marks the restore as pending; the worker makes its own QFile
    // from the same name.
    restoreFile = new QFile(restorePath());
    if (restoreFile->exists())
        qDebug() << "[CONTROLLER] Warning: Restoration file detected!";
    // Both are set before the worker starts, because the undo and the failure texts in
    // takeOutcome() read them.
    temporaryAddress = choice->address;
    temporaryInterface = interfaceName;
    return takeOutcome(window, runChange(window, interfaceName, index, *choice));
}

bool NetworkChange::mayChangeFor(const QString &ip, const QString &mask)
{
    // With an empty list of used addresses only the verdict on the device's address and mask
    // matters; the address chosen here is discarded. Checking it before the rights keeps an
    // invalid address from being reported as a lack of rights.
    if (PcAddress::choose(ip, mask, {}).verdict == PcAddress::Choice::InvalidDevice) {
        qDebug() << "[CONTROLLER] Invalid device address :" << ip << mask;
        return fail(MessageError,
                    tr("The device address %1 with mask %2 is no host address: the PC's address was not changed.")
                            .arg(ip, mask));
    }
    if (!administratorRightsHeld()) {
        qDebug() << "[CONTROLLER] Network change needs administrator rights";
        return fail(MessageError,
                    tr("Run Miralto as administrator to change the PC's address: the device %1 lies outside the "
                       "PC's subnet, and only an administrator may give the PC an address in it.")
                            .arg(ip));
    }
    return true;
}

// The list is taken by value, so the neighbours and own addresses added here do not reach the
// caller's list.
std::optional<PcAddress::Choice> NetworkChange::freeAddress(int index, const QString &ip, const QString &mask,
                                                            QList<quint32> inUse)
{
    const QList<QHostAddress> neighbours = netConfig->neighbourAddresses(index);
    for (const QHostAddress &neighbour : neighbours)
        inUse.append(neighbour.toIPv4Address());
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : own)
        inUse.append(address.toIPv4Address());
    const PcAddress::Choice choice = PcAddress::choose(ip, mask, inUse);
    if (choice.verdict == PcAddress::Choice::Chosen)
        return choice;
    qDebug() << "[CONTROLLER] No free address in the subnet of" << ip << mask;
    fail(MessageError,
         tr("No free address is left for the PC in the subnet of the device %1: the PC's address was not changed.")
                 .arg(ip));
    return std::nullopt;
}

std::optional<NetworkChange::ChangeOutcome> NetworkChange::runChange(QObject *window, const QString &interfaceName,
                                                                     int index, const PcAddress::Choice &choice)
{
    // Shared ownership, because after a cancel the worker may still read the flag when this method
    // has returned.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    const QFuture<ChangeOutcome> change =
            QtConcurrent::run([previous = networkWork, netsh = netsh, name = interfaceName, index, choice,
                               script = restoreFile->fileName(), cancelled]() mutable {
                // The earlier job was copied into the lambda before networkWork is replaced below,
                // so this waits for the predecessor and not for itself.
                previous.waitForFinished();
                return changeAddress(netsh, name, index, choice, script, cancelled);
            });
    networkWork = change;
    std::optional<ChangeOutcome> outcome =
            waitFor(waiting, window, tr("Giving the PC the temporary address %1 ...").arg(choice.address),
                    [change]() { return change.result(); });
    // The flag ends only the polling in changeAddress(); it does not stop netsh. The undo that
    // follows queues behind this job through networkWork.
    if (!outcome)
        cancelled->store(true);
    return outcome;
}

// A change that was cancelled, or that failed after netsh may have run, is undone before the answer.
bool NetworkChange::takeOutcome(QObject *window, const std::optional<ChangeOutcome> &outcome)
{
    QString reason;
    // Without an outcome nobody knows yet whether netsh added the address, so the restore script
    // is run in any case, after the abandoned job has ended.
    if (!outcome) {
        changeCancelled = true;
        qDebug() << "[CONTROLLER] Network change cancelled";
        if (runRestore(window, &reason))
            return fail(MessageWarning, tr("The change of the PC's address was cancelled and undone."));
        return fail(MessageError, restoreFailedText(reason));
    }
    if (outcome->done) {
        qDebug() << "[CONTROLLER] Network change OK - restore file at:" << restoreFile->fileName();
        qDebug() << "[CONTROLLER] Address usable after" << outcome->usableAfterMs << "ms";
        return true;
    }

    qDebug() << "[CONTROLLER] Network change failed";
    QString message = tr("The PC could not take the address %1 on \"%2\": %3")
                              .arg(temporaryAddress, temporaryInterface, outcome->reason);
    // When netsh cannot have run there is nothing to undo, and dropping restoreFile clears the
    // pending state. Otherwise the address is removed, for example a duplicate that is on the
    // interface but unusable. If that fails too, restoreFile stays set for another try and the
    // message names both failures.
    if (!outcome->mayHaveRun) {
        delete restoreFile;
        restoreFile = nullptr;
    } else if (!runRestore(window, &reason)) {
        message += QLatin1Char('\n') +
                tr("It could not be removed again: %1\nRemove it by hand: %2")
                        .arg(reason, Netsh::manualDeleteCommand(temporaryInterface, temporaryAddress));
    }
    return fail(MessageError, message);
}

bool NetworkChange::fail(int level, const QString &text)
{
    changeFailure = text;
    emit sigMessageToUpperLayer(level, text);
    return false;
}

void NetworkChange::restore(QObject *window)
{
    if (!restoreFile)
        return;
    // While another job holds the lock this returns without a message, and the restore stays
    // pending until it is asked for again.
    if (!cfgMutex.tryLock())
        return;
    QString reason;
    if (!runRestore(window, &reason))
        emit sigMessageToUpperLayer(MessageError, restoreFailedText(reason));
    cfgMutex.unlock();
}

// Needs a non-null restoreFile and cfgMutex held by the caller. The reason is written only on
// failure.
bool NetworkChange::runRestore(QObject *window, QString *reason)
{
    const QFuture<RestoreOutcome> restore =
            QtConcurrent::run([previous = networkWork, netsh = netsh, script = restoreFile->fileName(),
                               address = temporaryAddress]() mutable {
                // After a cancelled change this wait keeps the removal from running before the
                // address has been added and its script written.
                previous.waitForFinished();
                return restoreAddress(netsh, script, address);
            });
    networkWork = restore;
    const std::optional<RestoreOutcome> outcome =
            waitFor(waiting, window, tr("Removing the PC's temporary address %1 ...").arg(temporaryAddress),
                    [restore]() { return restore.result(); });
    const bool restored = outcome && outcome->restored;
    qDebug() << "[CONTROLLER] Network restore :" << restored;
    // A cancelled wait does not stop the worker, which may still remove the address. The restore
    // nevertheless stays pending; a later attempt then finds the address gone and counts as
    // restored.
    if (!restored) {
        *reason = outcome ? outcome->reason : tr("the removal was cancelled before it had finished");
        return false;
    }
    markRestoreDone();
    delete restoreFile;
    restoreFile = nullptr;
    return true;
}

QString NetworkChange::restoreFailedText(const QString &reason) const
{
    return tr("The PC's temporary address %1 could not be removed from \"%2\": %3\nRemove it by hand: %4")
            .arg(temporaryAddress, temporaryInterface, reason,
                 Netsh::manualDeleteCommand(temporaryInterface, temporaryAddress));
}

bool NetworkChange::restoreEarlierChange()
{
    QFile script(restorePath());
    // A script that cannot be opened is treated as no earlier change.
    if (!script.open(QIODevice::ReadOnly))
        return true;
    QByteArray name;
    QByteArray address;
    const bool named = NetshOutput::restoredAddress(script.read(restoreScriptMaxBytes), &name, &address);
    // Closed before markRestoreDone() renames it, as Windows refuses to rename a file that is open
    // this way.
    script.close();
    // The script is run only if its address is still on the PC. One that names no address, or
    // whose address is already gone, is retired unrun.
    if (!named || !NetConfig::pcHasAddress(QString::fromLatin1(address))) {
        qDebug() << "[CONTROLLER] Restore file of an earlier run: nothing left to remove" << address;
        markRestoreDone();
        return true;
    }
    // The script is left on disk here, so a later start with administrator rights can still remove
    // the address.
    if (!administratorRightsHeld()) {
        emit sigMessageToUpperLayer(MessageError,
                                    tr("The temporary address %1 that an earlier run left on \"%2\" is still on the "
                                       "PC. Run Miralto as administrator to remove it.")
                                            .arg(QString::fromLatin1(address), QString::fromLocal8Bit(name)));
        return false;
    }
    if (!cfgMutex.tryLock())
        return false;
    delete restoreFile;
    // Taking over the earlier run's script makes it an ordinary pending restore: if the removal
    // below fails, the next change() or restore() tries again.
    restoreFile = new QFile(restorePath());
    temporaryAddress = QString::fromLatin1(address);
    temporaryInterface = QString::fromLocal8Bit(name);
    QString reason;
    const bool restored = runRestore(nullptr, &reason);
    // A successful runRestore() clears restoreFile but not the address and interface texts, so the
    // message can still name them.
    if (restored)
        emit sigMessageToUpperLayer(MessageInfo,
                                    tr("The temporary address %1 that an earlier run left on \"%2\" was removed.")
                                            .arg(temporaryAddress, temporaryInterface));
    else
        emit sigMessageToUpperLayer(MessageError, restoreFailedText(reason));
    cfgMutex.unlock();
    return restored;
}
