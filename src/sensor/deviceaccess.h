#ifndef DEVICEACCESS_H
#define DEVICEACCESS_H

#include "ipparameters.h"

#include <QHostAddress>
#include <QObject>

#include <functional>

struct DeviceExchange;

// The exchange with one device over Modbus TCP: its IP parameter block read
// or written on a worker thread, but only once the PC's neighbour table
// confirms that the device's address belongs to its MAC. Every failure comes
// back with its reason in the technician's words. No window: the caller
// decides how to wait for the worker.
class DeviceAccess : public QObject
{
    Q_OBJECT

public:
    // The MAC text that the PC's neighbour table holds for an address on an
    // interface (human-readable name), empty when it holds none. Runs on a
    // worker thread.
    using NeighbourLookup = std::function<QString(const QString &interfaceName, const QString &address)>;
    // Runs work on a worker thread while the caller waits, telling label;
    // false when the technician cancelled the waiting. Work owns all it uses.
    using Waiting = std::function<bool(const QString &label, const std::function<void()> &work)>;

    // Unanswered: the whole write request went out, but no checked reply came
    // back (none in time, cut off, or not a reply to it): the device may have
    // taken the parameters.
    enum Outcome {
        Done,
        NoConnection,
        ConnectionRefused,
        NobodyAtAddress,
        OtherDevice,
        Unconfirmed,
        ModbusFailed,
        Unanswered,
        Cancelled,
        CancelledWhileWriting,
        UnusableReply
    };
    struct Result
    {
        Outcome outcome = Done;
        // Why the exchange failed, in the technician's words; empty when done.
        QString failure;
        // What a read found.
        IpParameters parameters;

        bool done() const { return outcome == Done; }
        bool cancelled() const { return outcome == Cancelled || outcome == CancelledWhileWriting; }
        // Another device, or none the PC can vouch for, holds the address.
        bool identityInDoubt() const { return outcome == OtherDevice || outcome == Unconfirmed; }
        // A write that ended without the device's confirmation, though it may have taken the parameters.
        bool mayHaveArrived() const { return outcome == Unanswered || outcome == CancelledWhileWriting; }
    };

    explicit DeviceAccess(const QString &mac, QObject *parent = nullptr);

    // Replaces the neighbour table lookup (the PC's own by default).
    void setNeighbourLookup(const NeighbourLookup &lookup) { neighbourLookup = lookup; }
    // Replaces the waiting (by default the caller's thread does the work itself).
    void setWaiting(const Waiting &waiting) { waitFor = waiting; }

    // The device at address, reached through the PC interface interfaceName
    // (empty: any).
    Result read(const QHostAddress &address, const QString &interfaceName);
    Result write(const QHostAddress &address, const QString &interfaceName, const IpParameters &parameters);

    // Why the device at address must not be contacted now (empty when it
    // may): other listed entries (sharedWith, as the list shows them)
    // announced the same address, or, with inSubnetOnly, it lies outside every
    // subnet of the interface. On the command line the advice names no CLEAR.
    static QString refusalBeforeContact(const QHostAddress &address, const QString &interfaceName,
                                        const QString &sharedWith, bool onCommandLine, bool inSubnetOnly);
    // The PC's addresses on the interface, except the borrowed one.
    static QList<QHostAddress> pcAddresses(const QString &interfaceName, const QHostAddress &borrowed);

    // Why a read or write ended when the technician cancelled it before the write was sent.
    static QString cancelledText();

private:
    // The exchange's outcome, and its failure told in the technician's words.
    Result exchange(const QString &label, const QHostAddress &address, const QString &interfaceName,
                    const QByteArray &block, QByteArray *reply = nullptr);
    QString failureText(const DeviceExchange &exchange, const QString &address, const QString &interfaceName) const;

    QString mac;
    NeighbourLookup neighbourLookup;
    Waiting waitFor;
};

#endif // DEVICEACCESS_H
