#ifndef NETWORKCHANGE_H
#define NETWORKCHANGE_H

#include "administratorrights.h"
#include "pcaddress.h"
#include "waiting.h"

#include <QFuture>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class NetConfig;
class Netsh;
class QFile;

// Moves the PC into a device's subnet and back: gives an interface a temporary
// address there through netsh (restore.txt undoes it), removes it again, and at
// start-up removes the one an earlier run left. A change and a restore never
// overlap: one asked for while another runs is not made. The work runs on a
// worker; the caller waits for it through the Waiting it set.
class NetworkChange : public QObject
{
    Q_OBJECT

public:
    explicit NetworkChange(QObject *parent = nullptr);
    // Waits for the change or restore still running on a worker.
    ~NetworkChange() override;

    void setWaiting(const Waiting &waitingForWork) { waiting = waitingForWork; }
    // Whether the PC's addresses may be changed; its tests stand in for Windows' answer.
    void setAdministratorRightsCheck(bool (*held)()) { administratorRightsHeld = held; }

    // Gives the PC an address on interfaceName in the subnet of the device at
    // ip unless it has one there; true when the device is reachable. The
    // address avoids inUse (the devices the caller knows), the interface's
    // neighbours and the PC's own addresses. A pending restore runs first.
    bool change(QObject *window, const QString &interfaceName, const QString &ip, const QString &mask,
                const QList<quint32> &inUse);
    // Removes the pending temporary address, unless a change or restore runs;
    // a failure is told and the restore stays pending.
    void restore(QObject *window);
    // At start-up: removes the temporary address that an earlier run left on
    // the PC (its restore.txt was never run and checked), and reports it.
    // False when the address is still on the PC (the failure is told).
    bool restoreEarlierChange();

    // Whether the technician cancelled the last change.
    bool cancelled() const { return changeCancelled; }
    // Why the last change failed, as told; empty when it did not.
    QString failure() const { return changeFailure; }
    // Forgets the last change's outcome, for a run of operations that may make none.
    void clearOutcome();
    // Whether a temporary address waits for its restore.
    bool restorePending() const { return restoreFile != nullptr; }
    // The temporary address the PC holds for the moment; empty when it holds none.
    QString temporaryPcAddress() const { return restoreFile ? temporaryAddress : QString(); }

signals:
    void sigMessageToUpperLayer(int level, const QString &text);

private:
    // Its tests hold the mutex as a change under way does.
    friend class ControllerProbe;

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

    // On a worker: netsh's change, then the wait until the interface can use the address.
    static ChangeOutcome changeAddress(Netsh *netsh, const QString &name, int index, const PcAddress::Choice &choice,
                                       const QString &restoreScript,
                                       const std::shared_ptr<std::atomic_bool> &cancelled);
    // On a worker: the restore script, then the check that no interface of the PC holds the address any more.
    static RestoreOutcome restoreAddress(Netsh *netsh, const QString &restoreScript, const QString &address);

    // The change itself, under cfgMutex.
    bool changeLocked(QObject *window, const QString &interfaceName, const QString &ip, const QString &mask,
                      const QList<quint32> &inUse);
    // The device's address is a host address and the PC may change its addresses; else told.
    bool mayChangeFor(const QString &ip, const QString &mask);
    // The first address of the device's subnet that nobody uses; none (and told) when all are used.
    std::optional<PcAddress::Choice> freeAddress(int index, const QString &ip, const QString &mask,
                                                 QList<quint32> inUse);
    // netsh's change on a worker, after the work before it; none when the technician cancelled.
    std::optional<ChangeOutcome> runChange(QObject *window, const QString &interfaceName, int index,
                                           const PcAddress::Choice &choice);
    bool takeOutcome(QObject *window, const std::optional<ChangeOutcome> &outcome);
    // Tells why the change failed and keeps it for the operation that asked for it; false.
    bool fail(int level, const QString &text);
    // Runs the pending restore script on a worker and checks that the address
    // is gone; true then (and nothing is pending any more), else the reason.
    bool runRestore(QObject *window, QString *reason);
    QString restoreFailedText(const QString &reason) const;

    NetConfig *netConfig;
    Netsh *netsh;
    Waiting waiting = EventLoopWaiting::uncancelled();
    bool (*administratorRightsHeld)() = AdministratorRights::held;
    // The pending restore script; none while the PC holds no temporary address.
    QFile *restoreFile = nullptr;
    // The address the pending restore removes, and its interface.
    QString temporaryAddress;
    QString temporaryInterface;
    bool changeCancelled = false;
    QString changeFailure;
    // The last change or restore on a worker; each one waits for the one
    // before, and the end waits for the last.
    QFuture<void> networkWork;
    // Only ever tried, never waited for: a change and a restore never overlap.
    QMutex cfgMutex;
};

#endif // NETWORKCHANGE_H
