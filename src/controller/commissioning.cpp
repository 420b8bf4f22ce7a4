#include "commissioning.h"

#include "commissioningreport.h"
#include "devicelist.h"
#include "ipparameters.h"
#include "sensor.h"

#include <QDateTime>

#include <algorithm>

Commissioning::Commissioning(QObject *parent)
    : QObject(parent)
    , commissioningReport(new CommissioningReport(this))
{ }

void Commissioning::giveRow(Sensor *sensor)
{
    const PlannedDevice *row = commissioningPlan.assign(sensor->getMac());
    if (row)
        sensor->setPlannedParameters(row->ip, row->mask, row->gateway, row->name);
    else
        sensor->setPlannedParameters(QString(), QString(), QString(), QString());
}

QStringList Commissioning::plannedDevices(const DeviceList &devices) const
{
    QStringList macs;
    for (int index = 0; index < commissioningPlan.devices().size(); ++index) {
        const QString mac = commissioningPlan.holderOf(index);
        const int position = devices.positionOf(mac);
        if (position >= 0 && !tookRow(devices, position, commissioningPlan.devices().at(index)))
            macs << mac;
    }
    return macs;
}

// A device that took its row and has not been found to differ since (it waits
// for its reboot, or was verified) is done: devices of a cabinet arrive one
// after another, and each run of the plan writes only those not done yet.
bool Commissioning::tookRow(const DeviceList &devices, int position, const PlannedDevice &row) const
{
    switch (devices.mark(position)) {
    case DeviceList::Mark::ScanRequired:
    case DeviceList::Mark::WaitingForReboot:
    case DeviceList::Mark::Verifying:
    case DeviceList::Mark::Verified:
        break;
    case DeviceList::Mark::None:
    case DeviceList::Mark::Mismatch:
    case DeviceList::Mark::NotVerified:
        return false;
    }
    const IpParameters written = devices.at(position)->writtenParameters();
    return written.ip == QHostAddress(row.ip) && written.mask == QHostAddress(row.mask) &&
            written.gateway == QHostAddress(row.gateway);
}

// The parameters before the write are the ones read from the device, and
// only those.
void Commissioning::recordWrite(const Sensor *sensor, const QString &ip, const QString &mask, const QString &gateway,
                                const QString &failure, bool sent)
{
    CommissioningReport::Row row;
    row.time = QDateTime::currentDateTime();
    row.mac = sensor->getMac();
    if (const PlannedDevice *planned = commissioningPlan.rowOf(row.mac))
        row.name = planned->name;
    if (sensor->parametersRead()) {
        row.ipBefore = sensor->getIp();
        row.maskBefore = sensor->getMask();
        row.gatewayBefore = sensor->getGateway();
    }
    if (sent) {
        row.ipWritten = ip;
        row.maskWritten = mask;
        row.gatewayWritten = gateway;
    }
    row.failure = failure;
    commissioningReport->addRow(row);
}

void Commissioning::awaitReboot(const QString &mac, const Expected &expected)
{
    awaitedReboots.insert(mac, expected);
    readBacks.erase(std::remove_if(readBacks.begin(), readBacks.end(),
                                   [&mac](const QPair<QString, Expected> &waiting) { return waiting.first == mac; }),
                    readBacks.end());
}

QStringList Commissioning::endWaits()
{
    QStringList macs = awaitedReboots.keys();
    awaitedReboots.clear();
    std::sort(macs.begin(), macs.end());
    return macs;
}

bool Commissioning::takeReadBack(QPair<QString, Expected> *next)
{
    if (readBacks.isEmpty())
        return false;
    *next = readBacks.dequeue();
    return true;
}
