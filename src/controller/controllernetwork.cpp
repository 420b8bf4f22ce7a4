#include "controller.h"

#include "messages.h"
#include "netconfig.h"
#include "netsh.h"
#include "netshoutput.h"
#include "pcaddress.h"
#include "sensor.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <memory>

namespace {

// How long an added address may take to become usable: on Windows it is
// checked for duplicates on the segment first; on Linux it is usable at once.
const int usableWaitMs = 5000;
const int usablePollMs = 5;
// A restore script is a few lines; more is not read.
const qint64 restoreScriptMaxBytes = 65536;

struct ChangeOutcome
{
    bool done = false;
    // Whether netsh may have added the address, so that its removal is due.
    bool mayHaveRun = false;
    QString reason;
    qint64 usableAfterMs = -1;
};

struct RestoreOutcome
{
    bool restored = false;
    QString reason;
};

QString restorePath()
{
    return QDir::currentPath() + QLatin1String("/restore.txt");
}

// A restore script that was run and checked: kept for reference, never run again.
void markRestoreDone()
{
    const QString done = QDir::currentPath() + QLatin1String("/restore.done");
    QFile::remove(done);
    if (!QFile::rename(restorePath(), done))
        QFile::remove(restorePath());
}

// On a worker thread: netsh's change, then the wait until the interface can use
// the address.
ChangeOutcome changeAddress(Netsh *netsh, const QString &name, int index, const QString &address, const QString &mask,
                            const QString &restoreScript, const std::shared_ptr<std::atomic_bool> &cancelled)
{
    ChangeOutcome outcome;
    QFile restore(restoreScript);
    if (!netsh->setInterface(name, address, mask, false, &restore)) {
        outcome.mayHaveRun = netsh->lastChangeMayHaveRun();
        outcome.reason = netsh->lastFailureText();
        return outcome;
    }
    outcome.mayHaveRun = true;
    NetConfig netConfig;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const NeighbourTable::AddressState state = netConfig.addressState(index, address);
        if (state == NeighbourTable::AddressState::Usable) {
            outcome.done = true;
            outcome.usableAfterMs = waited.elapsed();
            return outcome;
        }
        if (state == NeighbourTable::AddressState::Duplicate) {
            outcome.reason = Controller::tr("another device on the segment already uses this address");
            return outcome;
        }
        if (cancelled->load() || waited.elapsed() >= usableWaitMs) {
            outcome.reason = state == NeighbourTable::AddressState::Absent
                    ? Controller::tr("the address was not on the interface after netsh had run")
                    : Controller::tr("the address was not usable within %1 s").arg(usableWaitMs / 1000);
            return outcome;
        }
        QThread::msleep(usablePollMs);
    }
}

// On a worker thread: the restore script, then the check that no interface of
// the PC holds the address any more.
RestoreOutcome restoreAddress(Netsh *netsh, const QString &restoreScript, const QString &address)
{
    QFile restore(restoreScript);
    const bool ran = netsh->runScript(&restore);
    if (!NetConfig::pcHasAddress(address))
        return {true, QString()};
    return {false,
            ran ? Controller::tr("the address was still on the PC after netsh had run") : netsh->lastFailureText()};
}

} // namespace

// A device is reached through the interface of the capture that found it, even
// when another interface has been chosen since; a loaded device through the one
// chosen now.
QString Controller::interfaceOfDevice(const QString &ip) const
{
    for (const Sensor *sensor : deviceList->devices()) {
        if (sensor->getIp() == ip && !sensor->getCaptureInterface().isEmpty())
            return sensor->getCaptureInterface();
    }
    return interfaceName;
}

void Controller::sensorEventRequestNetworkChange(const QString &ip, const QString &mask)
{
    requestNetworkChange(nullptr, ip, mask);
}

bool Controller::requestNetworkChange(const QObject *window, const QString &ip, const QString &mask)
{
    const QString deviceInterface = interfaceOfDevice(ip);
    bool reachable = false;
    networkChangeCancelled = false;
    networkChangeFailure.clear();
    if (deviceInterface.isEmpty()) {
        failNetworkChange(MessageWarning, tr("Please select one interface"));
    } else if (!cfgMutex.tryLock()) {
        qDebug() << "[CONTROLLER] Cfg mutex not available - please wait";
        networkChangeFailure = tr("another change of the PC's address is still running");
    } else {
        reachable = changeNetwork(window, deviceInterface, ip, mask);
        cfgMutex.unlock();
    }
    emit sigControllerNetworkReady(reachable);
    return reachable;
}

bool Controller::changeNetwork(const QObject *window, const QString &interfaceToChange, const QString &ip,
                               const QString &mask)
{
    // A new change never forgets an address the PC still holds.
    QString reason;
    if (restoreFile && !runRestore(window, &reason))
        return failNetworkChange(MessageError, restoreFailedText(reason));

    const int index = netConfig->getInterfaceIndex(interfaceToChange);
    if (index < 1)
        return failNetworkChange(MessageError, tr("Invalid interface, please check that connection is up"));
    if (netConfig->isInInterfaceSubnet(index, ip)) {
        qDebug() << "[CONTROLLER] Network change unnecessary";
        return true;
    }
    if (PcAddress::choose(ip, mask, {}).verdict == PcAddress::Choice::InvalidDevice) {
        qDebug() << "[CONTROLLER] Invalid device address :" << ip << mask;
        return failNetworkChange(
                MessageError,
                tr("The device address %1 with mask %2 is no host address: the PC's address was not changed.")
                        .arg(ip, mask));
    }
    if (!administratorRightsHeld()) {
        qDebug() << "[CONTROLLER] Network change needs administrator rights";
        return failNetworkChange(MessageError,
                                 tr("Run Miralto as administrator to change the PC's address: the "
                                    "device %1 lies outside the PC's subnet, and only an "
                                    "administrator may give the PC an address in it.")
                                         .arg(ip));
    }

    QList<quint32> inUse;
    for (const Sensor *sensor : deviceList->devices())
        inUse.append(QHostAddress(sensor->getIp()).toIPv4Address());
    const QList<QHostAddress> neighbours = netConfig->neighbourAddresses(index);
    for (const QHostAddress &neighbour : neighbours)
        inUse.append(neighbour.toIPv4Address());
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : own)
        inUse.append(address.toIPv4Address());
    const PcAddress::Choice choice = PcAddress::choose(ip, mask, inUse);
    if (choice.verdict != PcAddress::Choice::Chosen) {
        qDebug() << "[CONTROLLER] No free address in the subnet of" << ip << mask;
        return failNetworkChange(MessageError,
                                 tr("No free address is left for the PC in the subnet of the device %1: the PC's "
                                    "address was not changed.")
                                         .arg(ip));
    }

    restoreFile = new QFile(restorePath());
    if (restoreFile->exists())
        qDebug() << "[CONTROLLER] Warning: Restoration file detected!";
    temporaryAddress = choice.address;
    temporaryInterface = interfaceToChange;
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    const QFuture<ChangeOutcome> change =
            QtConcurrent::run([previous = networkWork, netsh = netsh, name = interfaceToChange, index, choice,
                               script = restoreFile->fileName(), cancelled]() mutable {
                previous.waitForFinished();
                return changeAddress(netsh, name, index, choice.address, choice.mask, script, cancelled);
            });
    networkWork = change;
    const std::optional<ChangeOutcome> outcome =
            waitFor(waiting, window, tr("Giving the PC the temporary address %1 ...").arg(choice.address),
                    [change]() { return change.result(); });

    if (!outcome) {
        networkChangeCancelled = true;
        cancelled->store(true);
        qDebug() << "[CONTROLLER] Network change cancelled";
        if (runRestore(window, &reason))
            return failNetworkChange(MessageWarning, tr("The change of the PC's address was cancelled and undone."));
        return failNetworkChange(MessageError, restoreFailedText(reason));
    }
    if (outcome->done) {
        qDebug() << "[CONTROLLER] Network change OK - restore file at:" << restoreFile->fileName();
        qDebug() << "[CONTROLLER] Address usable after" << outcome->usableAfterMs << "ms";
        return true;
    }

    qDebug() << "[CONTROLLER] Network change failed";
    QString message = tr("The PC could not take the address %1 on \"%2\": %3")
                              .arg(choice.address, interfaceToChange, outcome->reason);
    if (!outcome->mayHaveRun) {
        delete restoreFile;
        restoreFile = nullptr;
    } else if (!runRestore(window, &reason)) {
        message += QLatin1Char('\n') +
                tr("It could not be removed again: %1\nRemove it by hand: %2")
                        .arg(reason, Netsh::manualDeleteCommand(temporaryInterface, temporaryAddress));
    }
    return failNetworkChange(MessageError, message);
}

bool Controller::failNetworkChange(int level, const QString &text)
{
    networkChangeFailure = text;
    emit sigMessageToUpperLayer(level, text);
    return false;
}

void Controller::sensorEventRequestNetworkRestore()
{
    if (!restoreFile)
        return;
    if (!cfgMutex.tryLock())
        return;
    QString reason;
    if (!runRestore(nullptr, &reason))
        emit sigMessageToUpperLayer(MessageError, restoreFailedText(reason));
    cfgMutex.unlock();
}

bool Controller::runRestore(const QObject *window, QString *reason)
{
    const QFuture<RestoreOutcome> restore =
            QtConcurrent::run([previous = networkWork, netsh = netsh, script = restoreFile->fileName(),
                               address = temporaryAddress]() mutable {
                previous.waitForFinished();
                return restoreAddress(netsh, script, address);
            });
    networkWork = restore;
    const std::optional<RestoreOutcome> outcome =
            waitFor(waiting, window, tr("Removing the PC's temporary address %1 ...").arg(temporaryAddress),
                    [restore]() { return restore.result(); });
    const bool restored = outcome && outcome->restored;
    qDebug() << "[CONTROLLER] Network restore :" << restored;
    if (!restored) {
        *reason = outcome ? outcome->reason : tr("the removal was cancelled before it had finished");
        return false;
    }
    markRestoreDone();
    delete restoreFile;
    restoreFile = nullptr;
    return true;
}

QString Controller::restoreFailedText(const QString &reason) const
{
    return tr("The PC's temporary address %1 could not be removed from \"%2\": %3\nRemove it by hand: %4")
            .arg(temporaryAddress, temporaryInterface, reason,
                 Netsh::manualDeleteCommand(temporaryInterface, temporaryAddress));
}

bool Controller::restoreEarlierChange()
{
    QFile script(restorePath());
    if (!script.open(QIODevice::ReadOnly))
        return true;
    QByteArray name;
    QByteArray address;
    const bool named = NetshOutput::restoredAddress(script.read(restoreScriptMaxBytes), &name, &address);
    script.close();
    if (!named || !NetConfig::pcHasAddress(QString::fromLatin1(address))) {
        qDebug() << "[CONTROLLER] Restore file of an earlier run: nothing left to remove" << address;
        markRestoreDone();
        return true;
    }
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
    restoreFile = new QFile(restorePath());
    temporaryAddress = QString::fromLatin1(address);
    temporaryInterface = QString::fromLocal8Bit(name);
    QString reason;
    const bool restored = runRestore(nullptr, &reason);
    if (restored)
        emit sigMessageToUpperLayer(MessageInfo,
                                    tr("The temporary address %1 that an earlier run left on \"%2\" was removed.")
                                            .arg(temporaryAddress, temporaryInterface));
    else
        emit sigMessageToUpperLayer(MessageError, restoreFailedText(reason));
    cfgMutex.unlock();
    return restored;
}
