/*
 * Keeps the listed devices in parallel containers that share one position, with one index from MAC
 * to position and one from address to its holders. Announced, found and loaded devices pass
 * through list(), which checks the texts and then either appends a new entry or moves the known
 * one. Both ways first update the address holders, then signal the entry itself, then the entries
 * whose sharing changed. Single entries are not removed, so a position stays valid until clear()
 * empties everything together.
 */
#include "devicelist.h"

#include "addresstext.h"
#include "announcement.h"
#include "commissioningplan.h"
#include "deviceentry.h"
#include "ipparameters.h"
#include "logger.h"
#include "messages.h"
#include "sensor.h"
#include "windump.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>

#include <algorithm>
#include <utility>

// The plan is held by reference: it must outlive the list, and a change in it appears the next
// time entryText() is asked.
DeviceList::DeviceList(const CommissioningPlan &plan, QObject *parent)
    : QObject(parent)
    , plan(plan)
{ }

DeviceList::~DeviceList()
{
    // The list holds plain pointers, so its own destruction would not delete the Sensors.
    clear();
}

QList<quint32> DeviceList::addresses() const
{
    // One value per device in list order, so a shared address appears more than once; a text that
    // is no IPv4 address gives 0.
    QList<quint32> listed;
    for (const Sensor *sensor : sensorList)
        listed.append(QHostAddress(sensor->getIp()).toIPv4Address());
    return listed;
}

QString DeviceList::captureInterfaceOf(const QString &ip) const
{
    // Several devices may hold the same address, so a match without an interface does not end the
    // loop; the first one with an interface decides.
    for (const Sensor *sensor : sensorList) {
        if (sensor->getIp() == ip && !sensor->getCaptureInterface().isEmpty())
            return sensor->getCaptureInterface();
    }
    return QString();
}

Sensor *DeviceList::at(int position) const
{
    return position >= 0 && position < sensorList.size() ? sensorList.at(position) : nullptr;
}

bool DeviceList::hasRoom()
{
    if (sensorList.size() < deviceLimit)
        return true;
    if (!limitTold) {
        // Set before the signal, so that a slot which comes back here while the warning is handled
        // does not raise a second one.
        limitTold = true;
        qDebug() << "[CONTROLLER] Device list full :" << deviceLimit;
        emit sigMessageToUpperLayer(MessageWarning,
                                    tr("The device list is full (%1 devices); further devices are not listed. "
                                       "Narrow the MAC prefix filter in config.xml and scan again.")
                                            .arg(deviceLimit));
    }
    return false;
}

void DeviceList::setNewDevices(QObject *controller, std::function<void(Sensor *)> prepare)
{
    devicesController = controller;
    prepareNewDevice = std::move(prepare);
}

bool DeviceList::list(const QString &macText, const QString &ip, Origin origin)
{
    if (!AddressText::isMacText(macText) || !isDeviceAddress(ip))
        return false;
    // The capture prints MACs in lower case; a record may hold capitals.
    const QString mac = macText.toLower();
    // The index compares the exact text, so the lookup needs the lower-case form; with capitals a
    // listed device would get a second entry.
    const int position = positionOf(mac);
    return position < 0 ? appendNew(mac, ip, origin) : move(position, ip);
}

bool DeviceList::appendNew(const QString &mac, const QString &ip, Origin origin)
{
    if (!hasRoom()) {
        qCDebug(captureLines) << "[CONTROLLER] Device list full, not listed :" << mac;
        return false;
    }
    auto *sensor = new Sensor(mac, devicesController, nullptr);
    // Kept on purpose: see docs/architecture.md.
    if (!sensor->setIpParameters(ip, QStringLiteral("255.255.255.0"), QStringLiteral("0.0.0.0"))) {
        // Not in sensorList yet, so clear() would not reach it.
        delete sensor;
        return false;
    }
    // Runs before append(), whose signal may make a slot use the Sensor; during the call
    // positionOf() does not find the device yet.
    if (prepareNewDevice)
        prepareNewDevice(sensor);
    append(sensor, ip, origin);
    return true;
}

// A device log file holds "MAC IP mask gateway"; listing needs the first two,
// and the others must be valid when present. The file is only read, so it is
// opened read-only: a write-protected record (an archive, a read-only medium)
// loads as well as any other.
void DeviceList::loadRecord(const QString &path)
{
    // A record is one short line; anything longer is not one.
    constexpr qint64 largestRecord = 256;
    const QString fileName = QDir::toNativeSeparators(path);
    const QFileInfo file(path);
    Logger logger;
    if (!file.isFile() || !logger.open(path, QIODevice::ReadOnly)) {
        emit sigMessageToUpperLayer(MessageWarning,
                                    tr("Cannot load device: the file %1 cannot be read.").arg(fileName));
        return;
    }
    QString content;
    // The size is tested first, so a large file is not read into memory.
    const bool isText = file.size() <= largestRecord && logger.readAll(&content);
    logger.close();

    // Empty parts are kept, so blanks count: "MAC  IP" with two blanks gives three fields, the
    // middle one empty, and is refused for its address.
    QStringList fields = content.trimmed().split(QLatin1Char(' '));
    QString problem;
    QHostAddress ip;
    // The order matters: this test makes fields 0 and 1 certain to exist for the branches below,
    // and the last branch is reached with two fields only, when parseAddress() has already filled
    // ip.
    if (!isText || fields.size() < 2 || fields.size() > 4)
        problem = tr("the file %1 is not a device record, which holds a MAC address, an IP address, a subnet mask "
                     "and a gateway.")
                          .arg(fileName);
    else if (!AddressText::isMacText(fields.at(0)))
        problem = tr("\"%1\" is not a MAC address: six pairs of hexadecimal digits separated by colons.")
                          .arg(fields.at(0).left(40));
    else if (fields.size() == 4)
        problem = IpParameters::parse(fields.at(1), fields.at(2), fields.at(3), {}, nullptr);
    else if (!IpParameters::parseAddress(fields.at(1), &ip))
        problem = tr("The IP address \"%1\" is not an IPv4 address.").arg(fields.at(1).left(40));
    else if (fields.size() == 3)
        problem = tr("the record has a subnet mask but no gateway.");
    else
        problem = IpParameters::deviceAddressProblem(ip);
    if (!problem.isEmpty()) {
        emit sigMessageToUpperLayer(MessageWarning, tr("Cannot load device: %1").arg(problem));
        return;
    }
    list(fields.at(0), fields.at(1), Origin::Announced);
}

void DeviceList::append(Sensor *sensor, const QString &ip, Origin origin)
{
    // Taken before the append, so it is the index the device gets in both sensorList and entries.
    const int position = sensorList.size();
    sensorList.append(sensor);
    sensorIndex.insert(sensor->getMac(), position);
    entries.append(Entry {ip, -1, Mark::None, QString(), origin});
    // If entry 5 takes the address of entry 2, this returns 2. The first showSharing() quietly
    // notes 2 in entry 5, the signal shows 5 complete, and the last call notes 5 in entry 2 and
    // shows it. Without others, the last call finds nothing changed.
    const QVector<int> others = addAddressUser(ip, position);
    showSharing(position, QVector<int>());
    emit sigEntryChanged(position, true);
    qDebug() << "[CONTROLLER] New Entry :" << entryText(position);
    showSharing(position, others);
}

bool DeviceList::move(int position, const QString &ip)
{
    Entry &entry = entries[position];
    if (entry.ip == ip)
        return true;
    // Asked before anything is changed, so a refusal leaves the entry and the holders as they
    // were.
    if (!sensorList.at(position)->setIpParameters(ip, QStringLiteral("255.255.255.0"), QStringLiteral("0.0.0.0")))
        return false;
    // Needs the old address, so it comes before entry.ip is overwritten; showSharing() below needs
    // the new one. If entry 4 leaves an address shared with 1 for one held by 3, left is 1 and
    // joined is 3, and both are shown again.
    const QVector<int> left = removeAddressUser(entry.ip, position);
    const QVector<int> joined = addAddressUser(ip, position);
    entry.ip = ip;
    entry.mark = Mark::None;
    showSharing(position, QVector<int>());
    emit sigEntryChanged(position, false);
    qDebug() << "[CONTROLLER] Updated Entry :" << entryText(position);
    showSharing(position, left + joined);
    return true;
}

void DeviceList::clear()
{
    // Each pointer leaves the list before its Sensor is deleted, so the list never holds a deleted
    // one. No entry signal is sent; the owner has to empty its own view.
    while (!sensorList.isEmpty())
        delete sensorList.takeFirst();
    sensorIndex.clear();
    entries.clear();
    addressUsers.clear();
    limitTold = false;
}

// Sends no signal: the new mark is seen once show() is called for the position.
void DeviceList::setMark(int position, Mark mark, const QString &detail)
{
    Entry &entry = entries[position];
    entry.mark = mark;
    entry.markDetail = detail;
}

// Adds the position to the holders of the address; returns the other holders
// whose mark may change (each entry names the lowest other holder, so only the
// two lowest holders matter).
QVector<int> DeviceList::addAddressUser(const QString &ip, int position)
{
    QVector<int> &users = addressUsers[ip];
    const auto at = std::lower_bound(users.begin(), users.end(), position);
    // Kept as an index because the insertion invalidates the iterator.
    const int place = static_cast<int>(at - users.begin());
    users.insert(place, position);
    QVector<int> affected;
    // With holders 2 and 5, adding 7 lands at place 2 and changes neither, as they name each
    // other. Adding 3 lands at place 1: both are returned, and showSharing() skips 5, which still
    // names 2.
    if (users.size() == 2 || place <= 1) {
        for (const int user : qAsConst(users)) {
            if (user != position)
                affected.append(user);
        }
    }
    return affected;
}

QVector<int> DeviceList::removeAddressUser(const QString &ip, int position)
{
    const auto found = addressUsers.find(ip);
    if (found == addressUsers.end())
        return QVector<int>();
    QVector<int> &users = found.value();
    const int place = static_cast<int>(std::lower_bound(users.begin(), users.end(), position) - users.begin());
    if (place >= users.size() || users.at(place) != position)
        return QVector<int>();
    users.remove(place);
    QVector<int> affected;
    // Of holders 2, 5 and 7, losing 7 changes nothing, while losing 5 makes 2 name 7. A single
    // remaining holder has to drop its mark.
    if (users.size() == 1 || place <= 1)
        affected = users;
    // An address without holders is dropped, as indexesAgree() demands; users is invalid from here
    // on, affected is a copy.
    if (users.isEmpty())
        addressUsers.erase(found);
    return affected;
}

int DeviceList::lowestOtherUser(const QString &ip, int position) const
{
    const QVector<int> users = addressUsers.value(ip);
    // The holders ascend, so the first other one is the lowest, found after two steps at the
    // latest.
    for (const int user : users) {
        if (user != position)
            return user;
    }
    return -1;
}

// With no others: brings the position's own mark up to date without showing
// it (its entry is about to be shown). Otherwise shows each of the others
// whose mark changed.
void DeviceList::showSharing(int position, const QVector<int> &others)
{
    const QVector<int> positions = others.isEmpty() ? QVector<int> {position} : others;
    for (const int user : positions) {
        Entry &entry = entries[user];
        const int sharedWith = lowestOtherUser(entry.ip, user);
        // An unchanged entry causes no signal, so callers may pass more holders than really
        // changed.
        if (sharedWith == entry.sharedWith)
            continue;
        entry.sharedWith = sharedWith;
        sensorList.at(user)->setAddressSharedWith(sharedWith < 0 ? QString() : QString::number(sharedWith));
        if (user != position) {
            emit sigEntryChanged(user, false);
            qDebug() << "[CONTROLLER] Updated Entry :" << entryText(user);
        }
    }
}

QString DeviceList::entryText(int position) const
{
    const Entry &entry = entries.at(position);
    const QString mac = sensorList.at(position)->getMac();
    // The marks must follow this part, since deviceEntryAddresses() expects MAC and address as the
    // second and third part.
    QString text = deviceEntryText(position, mac, entry.ip);
    if (const PlannedDevice *planned = plan.isEmpty() ? nullptr : plan.rowOf(mac))
        text += planned->name.isEmpty() ? tr(" - plan: %1").arg(planned->ip)
                                        : tr(" - plan: %1 -> %2").arg(planned->name, planned->ip);
    if (entry.sharedWith >= 0)
        text += tr(" - address also used by entry %1").arg(entry.sharedWith);
    if (entry.origin == Origin::FoundRunning)
        text += tr(" - found running");
    else if (entry.origin == Origin::Heard)
        text += tr(" - heard");
    return text + markText(entry);
}

QString DeviceList::markText(const Entry &entry) const
{
    // Without a default label the compiler can warn when a new Mark has no case here.
    switch (entry.mark) {
    case Mark::None:
        break;
    case Mark::ScanRequired:
        return tr(" - scan required");
    case Mark::WaitingForReboot:
        return tr(" - waiting for reboot");
    case Mark::Verifying:
        return tr(" - verifying");
    case Mark::Verified:
        return tr(" - verified");
    case Mark::Mismatch:
        return tr(" - mismatch: %1").arg(entry.markDetail);
    case Mark::NotVerified:
        return QLatin1String(" - ") + entry.markDetail;
    }
    return QString();
}

bool DeviceList::indexesAgree() const
{
    if (sensorIndex.size() != sensorList.size() || entries.size() != sensorList.size())
        return false;
    // Counts the positions found under the addresses, because the loop cannot notice an absent
    // one: if entry 1 of three is held nowhere, the sum is 2 and the last comparison fails.
    int held = 0;
    for (auto users = addressUsers.constBegin(); users != addressUsers.constEnd(); ++users) {
        held += users.value().size();
        if (users.value().isEmpty() || !std::is_sorted(users.value().begin(), users.value().end()))
            return false;
        for (const int user : users.value()) {
            if (user < 0 || user >= entries.size() || entries.at(user).ip != users.key())
                return false;
        }
    }
    for (int position = 0; position < sensorList.size(); ++position) {
        const Entry &entry = entries.at(position);
        if (sensorIndex.value(sensorList.at(position)->getMac(), -1) != position ||
            entry.sharedWith != lowestOtherUser(entry.ip, position))
            return false;
    }
    return held == sensorList.size();
}
