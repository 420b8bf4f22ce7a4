#ifndef COMMISSIONING_H
#define COMMISSIONING_H

#include "commissioningplan.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPair>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>

class CommissioningReport;
class DeviceList;
class Sensor;

// The plan the devices are commissioned by and the report of what was
// written to them: the plan loaded, which listed device holds which row,
// which devices are still to be written and the run that writes them, a
// report row for every write, and the written devices that wait for their
// reboot or for their parameters to be read back. Owned by the Controller,
// which gives it the reads and the writes through Hooks.
class Commissioning : public QObject
{
    Q_OBJECT

public:
    // Parameters written to a device, to be compared after its reboot.
    struct Expected
    {
        QHostAddress ip;
        QHostAddress mask;
        QHostAddress gateway;
    };

    // What the plan and its run ask of their owner.
    struct Hooks
    {
        // Reads the device as CONFIGURE DEVICE does, an earlier cancelled
        // change of the PC's address forgotten; true when it was read.
        std::function<bool(Sensor *sensor)> readDevice;
        // Writes the device as Apply does; true when it took the parameters.
        std::function<bool(Sensor *sensor, const QString &ip, const QString &mask, const QString &gateway)> writeDevice;
        // Whether the technician cancelled the last change of the PC's address.
        std::function<bool()> networkChangeCancelled;
    };
    // What Configure all planned did: how many devices took their parameters,
    // and the devices it never reached because the technician cancelled.
    struct PlannedRun
    {
        int configured = 0;
        QStringList notReached;
    };

    explicit Commissioning(const Hooks &hooks, QObject *parent = nullptr);

    const CommissioningPlan &plan() const { return commissioningPlan; }
    CommissioningReport *report() const { return commissioningReport; }
    // File > Load Plan: reads a plan, whose rows may not hold the PC's own
    // addresses, and gives every listed device its row; a plan with a bad row
    // is refused (with a message naming its line) and the one loaded before stays.
    bool loadPlan(const QString &path, const QList<QHostAddress> &pcAddresses, DeviceList &devices);
    // Gives the device its row of the plan, or takes the one it had.
    void giveRow(Sensor *sensor);
    // The MAC texts of the listed devices that have a row of the plan and have
    // not taken it yet, in the plan's order.
    QStringList plannedDevices(const DeviceList &devices) const;
    // A report row for a write: sent when the parameters reached the device,
    // or may have; a refused write's row leaves the written cells empty.
    void recordWrite(const Sensor *sensor, const QString &ip, const QString &mask, const QString &gateway,
                     const QString &failure, bool sent);
    // Configure all planned: reads each of plannedDevices() and writes its
    // planned parameters, going on with the next after a failure and ending
    // at a Cancel. Each write, failed or not, lands in the report.
    PlannedRun configurePlannedDevices(const DeviceList &devices);
    // Records in the report that a planned device was left alone because it
    // could not be read; returns that failure as recorded.
    QString recordUnreadDevice(const Sensor *sensor, const PlannedDevice &planned);
    // Records in the report that a planned device was not written, and why.
    void recordNotWritten(const Sensor *sensor, const PlannedDevice &planned, const QString &failure);

    // The device waits for its next announcement; a later write replaces
    // what an earlier one waited for, also a read-back not begun yet.
    void awaitReboot(const QString &mac, const Expected &expected);
    bool awaitsReboot(const QString &mac) const { return awaitedReboots.contains(mac); }
    bool awaitsReboots() const { return !awaitedReboots.isEmpty(); }
    // The device announced itself: its wait ends, the parameters it waited for.
    Expected takeAwaited(const QString &mac) { return awaitedReboots.take(mac); }
    // Ends every wait; the MAC texts that waited, sorted.
    QStringList endWaits();
    // The device announced what was written, to be read back in turn.
    void queueReadBack(const QString &mac, const Expected &expected) { readBacks.enqueue(qMakePair(mac, expected)); }
    // The next device to read back; false when none is queued.
    bool takeReadBack(QPair<QString, Expected> *next);
    void clearReadBacks() { readBacks.clear(); }

signals:
    void sigMessageToUpperLayer(int level, const QString &text);
    // Configure all planned begins with its number-th device (from 1) of count.
    void sigPlannedDeviceStarted(int number, int count, const QString &mac);

private:
    // The plan in the file at path, checked; false (and told) when it is refused.
    bool readPlan(const QString &path, const QList<QHostAddress> &pcAddresses, CommissioningPlan *loaded);
    bool tookRow(const DeviceList &devices, int position, const PlannedDevice &row) const;

    Hooks hooks;
    CommissioningPlan commissioningPlan;
    CommissioningReport *commissioningReport;
    // Written devices waiting for their next announcement, by MAC text.
    QHash<QString, Expected> awaitedReboots;
    // Devices that announced what was written, to be read back in turn.
    QQueue<QPair<QString, Expected>> readBacks;
};

#endif // COMMISSIONING_H
