/*
 * Holds the commissioning plan, gives its rows to the listed devices, writes them and records each
 * outcome in the report. loadPlan() replaces the plan and hands out the rows;
 * configurePlannedDevices() then takes the devices not done yet and reads and writes each through
 * the hooks. After a write, awaitReboot() notes what a device should come back with, and
 * takeReadBack() hands out the queued read-backs one at a time.
 */
#include "commissioning.h"

#include "commissioningreport.h"
#include "devicelist.h"
#include "ipparameters.h"
#include "messages.h"
#include "sensor.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

Commissioning::Commissioning(const Hooks &hooks, QObject *parent)
    : QObject(parent)
    , hooks(hooks)
    , commissioningReport(new CommissioningReport(this))
{ }

bool Commissioning::loadPlan(const QString &path, const QList<QHostAddress> &pcAddresses, DeviceList &devices)
{
    // Parsed into a local first, so that a file that cannot be read or parsed leaves the current
    // plan and the devices' rows as they were.
    CommissioningPlan loaded;
    if (!readPlan(path, pcAddresses, &loaded))
        return false;
    commissioningPlan = loaded;
    qDebug() << "[CONTROLLER] Plan loaded :" << QDir::toNativeSeparators(path) << loaded.devices().size();
    // Goes through all listed devices, also those the new plan has no row for, since they may
    // still show a row of the old one.
    for (int position = 0; position < devices.size(); ++position) {
        giveRow(devices.at(position));
        devices.show(position);
    }
    const int count = loaded.devices().size();
    emit sigMessageToUpperLayer(MessageInfo,
                                count == 1 ? tr("Plan loaded: 1 device") : tr("Plan loaded: %1 devices").arg(count));
    return true;
}

bool Commissioning::readPlan(const QString &path, const QList<QHostAddress> &pcAddresses, CommissioningPlan *loaded)
{
    const QString fileName = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        emit sigMessageToUpperLayer(MessageError,
                                    tr("Cannot load the plan: the file %1 cannot be read.").arg(fileName));
        return false;
    }
    // One byte more than a plan may hold shows a file that is too large.
    const QByteArray csv = file.read(CommissioningPlan::maxBytes + 1);
    file.close();
    QString problem;
    if (!CommissioningPlan::parse(csv, loaded, &problem, pcAddresses)) {
        emit sigMessageToUpperLayer(MessageError, tr("Cannot load the plan %1: %2").arg(fileName, problem));
        return false;
    }
    return true;
}

void Commissioning::giveRow(Sensor *sensor)
{
    const PlannedDevice *row = commissioningPlan.assign(sensor->getMac());
    // Without a row, the empty texts erase what an earlier plan had set.
    if (row)
        sensor->setPlannedParameters(row->ip, row->mask, row->gateway, row->name);
    else
        sensor->setPlannedParameters(QString(), QString(), QString(), QString());
}

// The MACs come in the order of the plan's rows, not of the device list. A row whose holder is not
// listed is left out.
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
    // There is no default, so that a compiler can warn when a new mark is not sorted into one of
    // the two groups.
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
    // The mark alone is not enough, as the write may have used other values. A device written with
    // an address ending in 10 is not done, even when verified, if a plan loaded since gives it one
    // ending in 20. Comparing addresses rather than texts leaves the spelling out of it.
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
    // A device without a row in the plan is recorded too, with an empty name.
    if (const PlannedDevice *planned = commissioningPlan.rowOf(row.mac))
        row.name = planned->name;
    if (sensor->parametersRead()) {
        row.ipBefore = sensor->getIp();
        row.maskBefore = sensor->getMask();
        row.gatewayBefore = sensor->getGateway();
    }
    // Callers pass the parameters even when nothing went out, as recordNotWritten() does; the
    // written columns then stay empty and failure tells why.
    if (sent) {
        row.ipWritten = ip;
        row.maskWritten = mask;
        row.gatewayWritten = gateway;
    }
    row.failure = failure;
    commissioningReport->addRow(row);
}

Commissioning::PlannedRun Commissioning::configurePlannedDevices(const DeviceList &devices)
{
    PlannedRun run;
    // Fixed at the start: a device found during the run waits for the next one.
    const QStringList macs = plannedDevices(devices);
    for (int next = 0; next < macs.size(); ++next) {
        const QString &mac = macs.at(next);
        // Device and row are looked up again for each MAC, since either may be gone by now. Such a
        // MAC is skipped and appears neither in configured nor in notReached.
        Sensor *sensor = devices.at(devices.positionOf(mac));
        const PlannedDevice *row = commissioningPlan.rowOf(mac);
        if (!sensor || !row)
            continue;
        // A copy: the rows are the plan's, which a plan loaded meanwhile replaces.
        const PlannedDevice planned = *row;
        qDebug() << "[CONTROLLER] Configuring planned device :" << mac << planned.ip;
        emit sigPlannedDeviceStarted(next + 1, macs.size(), mac);
        // A device that cannot be read is not written to either; it gets a report row and the run
        // goes on. Only writes that succeed are counted.
        if (!hooks.readDevice(sensor))
            recordUnreadDevice(sensor, planned);
        else if (hooks.writeDevice(sensor, planned.ip, planned.mask, planned.gateway))
            ++run.configured;
        // Cancel ends the run: the technician wants the waiting over, not the next device's.
        if (hooks.networkChangeCancelled() || sensor->wasCancelled()) {
            // The device just handled is not among them: with five MACs and a cancel at the
            // second, next is 1 and mid(2) gives the last three. A cancel at the last device
            // leaves the list empty.
            run.notReached = macs.mid(next + 1);
            qDebug() << "[CONTROLLER] Configure all planned cancelled; not reached :" << run.notReached;
            break;
        }
    }
    return run;
}

QString Commissioning::recordUnreadDevice(const Sensor *sensor, const PlannedDevice &planned)
{
    QString failure = tr("Nothing was written, since the device's parameters could not be read: %1")
                              .arg(sensor->readProblemText());
    recordNotWritten(sensor, planned, failure);
    return failure;
}

void Commissioning::recordNotWritten(const Sensor *sensor, const PlannedDevice &planned, const QString &failure)
{
    recordWrite(sensor, planned.ip, planned.mask, planned.gateway, failure, false);
}

void Commissioning::awaitReboot(const QString &mac, const Expected &expected)
{
    // A later write to the same device replaces what is expected of it.
    awaitedReboots.insert(mac, expected);
    // A read-back still queued from an earlier write would compare the device with parameters that
    // no longer apply.
    readBacks.erase(std::remove_if(readBacks.begin(), readBacks.end(),
                                   [&mac](const QPair<QString, Expected> &waiting) { return waiting.first == mac; }),
                    readBacks.end());
}

// Gives up the waits for a reboot and returns the MACs concerned, sorted so that their order does
// not depend on the container. Read-backs already queued stay queued.
QStringList Commissioning::endWaits()
{
    QStringList macs = awaitedReboots.keys();
    awaitedReboots.clear();
    std::sort(macs.begin(), macs.end());
    return macs;
}

// Hands out the read-back queued longest; with an empty queue, next is left untouched.
bool Commissioning::takeReadBack(QPair<QString, Expected> *next)
{
    if (readBacks.isEmpty())
        return false;
    *next = readBacks.dequeue();
    return true;
}
