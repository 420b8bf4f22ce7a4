#ifndef COMMISSIONING_H
#define COMMISSIONING_H

#include "commissioningplan.h"

#include <QObject>
#include <QString>
#include <QStringList>

class CommissioningReport;
class DeviceList;
class Sensor;

// The plan the devices are commissioned by and the report of what was
// written to them: which listed device holds which row, which devices are
// still to be written, and a report row for every write.
class Commissioning : public QObject
{
    Q_OBJECT

public:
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

private:
    bool tookRow(const DeviceList &devices, int position, const PlannedDevice &row) const;

    CommissioningPlan commissioningPlan;
    CommissioningReport *commissioningReport;
};

#endif // COMMISSIONING_H
