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

class CommissioningReport;
class DeviceList;
class Sensor;

// The plan the devices are commissioned by and the report of what was
// written to them: which listed device holds which row, which devices are
// still to be written, a report row for every write, and the written devices
// that wait for their reboot or for their parameters to be read back.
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

    explicit Commissioning(QObject *parent = nullptr);

    const CommissioningPlan &plan() const { return commissioningPlan; }
    CommissioningReport *report() const { return commissioningReport; }
    // A plan loaded replaces the one before; the devices get their rows by giveRow.
    void replacePlan(const CommissioningPlan &loaded) { commissioningPlan = loaded; }
    // Gives the device its row of the plan, or takes the one it had.
    void giveRow(Sensor *sensor);
    // The MAC texts of the listed devices that have a row of the plan and have
    // not taken it yet, in the plan's order.
    QStringList plannedDevices(const DeviceList &devices) const;
    // A report row for a write: sent when the parameters reached the device,
    // or may have; a refused write's row leaves the written cells empty.
    void recordWrite(const Sensor *sensor, const QString &ip, const QString &mask, const QString &gateway,
                     const QString &failure, bool sent);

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

private:
    bool tookRow(const DeviceList &devices, int position, const PlannedDevice &row) const;

    CommissioningPlan commissioningPlan;
    CommissioningReport *commissioningReport;
    // Written devices waiting for their next announcement, by MAC text.
    QHash<QString, Expected> awaitedReboots;
    // Devices that announced what was written, to be read back in turn.
    QQueue<QPair<QString, Expected>> readBacks;
};

#endif // COMMISSIONING_H
