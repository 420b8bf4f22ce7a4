#include "devicesearch.h"

#include "addresstext.h"
#include "capturefilter.h"
#include "commissioningplan.h"
#include "macfilter.h"
#include "messages.h"
#include "modbustcp.h"
#include "netconfig.h"
#include "searchsubnet.h"
#include "sensor.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QSet>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <deque>

namespace {

// Bounds on what a search puts on the segment: at most one connection attempt
// every probeIntervalMs (500 a second) and probesInFlight open at a time.
constexpr int probesInFlight = 32;
constexpr int probeIntervalMs = 2;
// How long an attempt stays open: a device on the segment answers ARP within
// milliseconds; the attempt itself is not what is wanted.
constexpr int probeHoldMs = 100;
// After the last attempt, for the last answers.
constexpr int lastAnswerWaitMs = 500;
constexpr int cancelPollMs = 5;

bool waitCancellable(int ms, const std::atomic_bool &cancelled)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        if (cancelled.load())
            return false;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(cancelPollMs, ms - waited.elapsed())));
    }
    return !cancelled.load();
}

// On a worker thread: a connection attempt to every address, at a bounded
// rate and a bounded number at a time; false when cancelled. The answers land
// in the PC's neighbour table.
bool askAddresses(const QList<quint32> &addresses, const std::shared_ptr<std::atomic_bool> &cancelled)
{
    struct Attempt
    {
        std::unique_ptr<QTcpSocket> socket;
        qint64 startedMs;
    };
    std::deque<Attempt> open;
    QElapsedTimer clock;
    clock.start();
    for (const quint32 address : addresses) {
        while (!open.empty() &&
               (open.size() >= probesInFlight || clock.elapsed() - open.front().startedMs >= probeHoldMs)) {
            if (!waitCancellable(
                        static_cast<int>(std::max<qint64>(0, open.front().startedMs + probeHoldMs - clock.elapsed())),
                        *cancelled))
                return false;
            open.front().socket->abort();
            open.pop_front();
        }
        // An attempt to the Modbus port makes the PC's own stack ask for the
        // address by ARP, and a device answers it.
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress(address), static_cast<quint16>(Modbustcp::port));
        open.push_back({std::move(socket), clock.elapsed()});
        if (!waitCancellable(probeIntervalMs, *cancelled))
            return false;
    }
    const bool answered = waitCancellable(lastAnswerWaitMs, *cancelled);
    for (Attempt &attempt : open)
        attempt.socket->abort();
    return answered;
}

// The PC's stack asks again for an address that did not answer (Linux: three
// requests a second apart), also after the search and, once the temporary
// address is gone, with the interface's other address as sender. Forgetting
// the unanswered entries ends the asking with the search.
void forgetUnanswered(int index, const QList<quint32> &asked)
{
    QSet<quint32> answered;
    const QList<NeighbourTable::Neighbour> neighbours = NeighbourTable::read();
    for (const NeighbourTable::Neighbour &neighbour : neighbours) {
        if (neighbour.interfaceIndex == index)
            answered.insert(neighbour.address.toIPv4Address());
    }
    int forgotten = 0;
    for (const quint32 address : asked) {
        if (!answered.contains(address) && NeighbourTable::forget(index, QHostAddress(address)))
            ++forgotten;
    }
    qDebug() << "[CONTROLLER] Unanswered neighbour entries forgotten :" << forgotten;
}

// On a worker thread: asks every address, then forgets those that did not
// answer, after the last attempt, also when cancelled.
bool searchAddresses(int index, const QList<quint32> &addresses, const std::shared_ptr<std::atomic_bool> &cancelled)
{
    const bool answered = askAddresses(addresses, cancelled);
    forgetUnanswered(index, addresses);
    return answered;
}

} // namespace

DeviceSearch::DeviceSearch(const CommissioningPlan &plan, DeviceList *devices, NetConfig *netConfig, const Hooks &hooks,
                           QObject *parent)
    : QObject(parent)
    , plan(plan)
    , devices(devices)
    , netConfig(netConfig)
    , hooks(hooks)
{ }

QStringList DeviceSearch::offeredSubnets() const
{
    QStringList offered {SearchSubnet::factory()};
    const auto offer = [&offered](const QString &ip, const QString &mask) {
        const QHostAddress address(ip);
        const QHostAddress maskAddress(mask);
        if (address.protocol() != QAbstractSocket::IPv4Protocol ||
            maskAddress.protocol() != QAbstractSocket::IPv4Protocol)
            return;
        const QString subnet = SearchSubnet::around(address.toIPv4Address(), maskAddress.toIPv4Address()).text();
        if (!offered.contains(subnet))
            offered.append(subnet);
    };
    for (const PlannedDevice &row : plan.devices())
        offer(row.ip, row.mask);
    // A device record "<MAC>.log" holds "MAC IP mask gateway": where the
    // device was last seen, or last written to.
    constexpr qint64 largestRecord = 256;
    const QDir folder = QDir::current();
    const QFileInfoList records = folder.entryInfoList({QStringLiteral("????????????.log")}, QDir::Files, QDir::Name);
    for (const QFileInfo &record : records) {
        QFile file(record.filePath());
        if (record.size() > largestRecord || !file.open(QIODevice::ReadOnly))
            continue;
        const QStringList fields = QString::fromLatin1(file.readAll()).trimmed().split(QLatin1Char(' '));
        if (fields.size() == 4 && AddressText::isMacText(fields.at(0)))
            offer(fields.at(1), fields.at(2));
    }
    return offered;
}

DeviceSearch::Search DeviceSearch::find(const QString &subnetText, const QString &interfaceName, const Waiting &waiting,
                                        QObject *window)
{
    Search search;
    SearchSubnet subnet;
    if (!mayStart(subnetText, interfaceName, &subnet))
        return search;
    const QList<quint32> hosts = subnet.hosts();
    if (!hooks.changeNetwork(window, interfaceName, QHostAddress(hosts.constFirst()).toString(), subnet.mask(),
                             &search.cancelled))
        return search;
    quint32 own = 0;
    if (!ownAddressIn(subnet, interfaceName, &own)) {
        hooks.restoreNetwork();
        return search;
    }
    QList<quint32> asked = hosts;
    asked.removeAll(own);
    qDebug() << "[CONTROLLER] Search for running devices :" << subnet.text() << "on" << interfaceName;
    QElapsedTimer took;
    took.start();
    cancelled = std::make_shared<std::atomic_bool>(false);
    const int index = netConfig->getInterfaceIndex(interfaceName);
    if (!askAll(index, asked, subnet, waiting, window)) {
        search.cancelled = true;
        qDebug() << "[CONTROLLER] Search cancelled";
        end();
        return search;
    }
    const QList<Answer> found = answers(index, asked);
    qDebug() << "[CONTROLLER] Search asked" << asked.size() << "addresses in" << took.elapsed()
             << "ms; answered :" << found.size();
    search.searched = true;
    search.cancelled = !takeAll(found, &search);
    end();
    return search;
}

void DeviceSearch::cancel()
{
    if (cancelled)
        cancelled->store(true);
}

bool DeviceSearch::mayStart(const QString &subnetText, const QString &interfaceName, SearchSubnet *subnet)
{
    const QString problem = SearchSubnet::parse(subnetText, subnet);
    if (!problem.isEmpty()) {
        emit sigMessageToUpperLayer(MessageError, problem);
        return false;
    }
    if (interfaceName.isEmpty()) {
        emit sigMessageToUpperLayer(MessageWarning, tr("Please select one interface"));
        return false;
    }
    return true;
}

// The attempts must leave through the interface, which only an address of it
// in the subnet makes sure of.
bool DeviceSearch::ownAddressIn(const SearchSubnet &subnet, const QString &interfaceName, quint32 *own)
{
    const QList<QNetworkAddressEntry> entries = netConfig->ipv4Entries(netConfig->getInterfaceIndex(interfaceName));
    const auto entry = std::find_if(entries.cbegin(), entries.cend(), [&subnet](const QNetworkAddressEntry &pc) {
        return subnet.contains(pc.ip().toIPv4Address()) && pc.prefixLength() <= subnet.prefixLength;
    });
    if (entry == entries.cend()) {
        emit sigMessageToUpperLayer(MessageError,
                                    tr("\"%1\" has no address in the subnet %2, so Miralto cannot search it.")
                                            .arg(interfaceName, subnet.text()));
        return false;
    }
    *own = entry->ip().toIPv4Address();
    return true;
}

// A cancelled waiting leaves the worker to end by itself: the flag tells it.
bool DeviceSearch::askAll(int index, const QList<quint32> &asked, const SearchSubnet &subnet, const Waiting &waiting,
                          QObject *window)
{
    const std::shared_ptr<std::atomic_bool> flag = cancelled;
    const std::optional<bool> answered =
            waitFor(waiting, window, tr("Searching %1 for running devices ...").arg(subnet.text()),
                    [index, asked, flag]() { return searchAddresses(index, asked, flag); });
    if (answered && *answered)
        return true;
    flag->store(true);
    return false;
}

QList<DeviceSearch::Answer> DeviceSearch::answers(int index, const QList<quint32> &asked)
{
    const QList<QByteArray> prefixes = CaptureFilter::configMacPrefixes();
    const QList<NeighbourTable::Neighbour> neighbours = NeighbourTable::read();
    QList<Answer> found;
    for (const NeighbourTable::Neighbour &neighbour : neighbours) {
        const quint32 address = neighbour.address.toIPv4Address();
        if (neighbour.interfaceIndex == index && asked.contains(address)) {
            if (macPassesPrefixes(neighbour.mac, prefixes))
                found.append({address, neighbour.mac});
            else
                qDebug() << "[CONTROLLER] Outside the MAC prefix filter :" << neighbour.mac;
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool DeviceSearch::takeAll(const QList<Answer> &found, Search *search)
{
    for (const auto &[address, mac] : found) {
        if (cancelled->load() || !takeFoundDevice(mac, QHostAddress(address).toString(), search))
            return false;
    }
    return true;
}

bool DeviceSearch::takeFoundDevice(const QString &mac, const QString &ip, Search *search)
{
    FoundDevice device {mac, ip, false, QString()};
    const bool listed = hooks.listDevice(mac, ip, DeviceList::Origin::FoundRunning);
    const int position = devices->positionOf(mac);
    Sensor *sensor = listed ? devices->at(position) : nullptr;
    if (!sensor) {
        device.notReadReason = tr("the device could not be listed");
        search->devices.append(device);
        return true;
    }
    if (devices->origin(position) != DeviceList::Origin::FoundRunning) {
        devices->setOrigin(position, DeviceList::Origin::FoundRunning);
        devices->show(position);
    }
    // The PC holds its address in the subnet until the search ends: the
    // device is read as it is, without a change of its own.
    device.read = sensor->getConfigFromSensor(true);
    sensor->logCurrentConfig();
    if (!device.read)
        device.notReadReason = sensor->readProblemText();
    search->devices.append(device);
    qDebug() << "[CONTROLLER] Found running :" << devices->entryText(position) << device.read;
    return !sensor->wasCancelled();
}

void DeviceSearch::end()
{
    cancelled.reset();
    hooks.restoreNetwork();
}
