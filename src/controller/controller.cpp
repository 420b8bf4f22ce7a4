#include "controller.h"
#include "workingfolder.h"

#include "capturefilter.h"
#include "capturelines.h"
#include "commissioning.h"
#include "commissioningreport.h"
#include "deviceentry.h"
#include "ipparameters.h"
#include "messages.h"
#include "netconfig.h"
#include "scan.h"
#include "sensor.h"
#include "windump.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QNetworkAddressEntry>

// The Controller's members are defined in two files: this one (commands, the
// capture thread, opening a device, what the classes it owns are given) and
// controllernetwork.cpp (what its NetworkChange is told). The list itself is a
// DeviceList, filled from the capture by CaptureLines through the filter
// CaptureFilter reads from config.xml; the search for running devices is a
// DeviceSearch, the check of a written device after its reboot a Verification.

namespace {

// The item that shows an entry again: where its device stands after a write.
Controller::itemId entryItem(DeviceList::Mark mark)
{
    switch (mark) {
    case DeviceList::Mark::ScanRequired:
    case DeviceList::Mark::WaitingForReboot:
        return Controller::ITEM_CHANGED_DEVICE;
    case DeviceList::Mark::Verified:
        return Controller::ITEM_VERIFIED_DEVICE;
    case DeviceList::Mark::Mismatch:
    case DeviceList::Mark::NotVerified:
        return Controller::ITEM_MISMATCHED_DEVICE;
    case DeviceList::Mark::None:
    case DeviceList::Mark::Verifying:
        break;
    }
    return Controller::ITEM_UPDATED_DEVICE;
}

} // namespace

Controller::Controller(QObject *parent)
    : QThread(parent)
    , netConfig(new NetConfig(this))
    , network(new NetworkChange(this))
    , windump(new Windump(this))
    , commissioning(new Commissioning(planHooks(), this))
    , deviceList(new DeviceList(commissioning->plan(), this))
    , captureFilter(new CaptureFilter(this))
    , captureLines(new CaptureLines(windump, deviceList, this))
    , scan(new Scan(windump, netConfig, captureFilter, this))
    , deviceSearch(new DeviceSearch(commissioning->plan(), deviceList, netConfig, searchHooks(), this))
    , verification(new Verification(commissioning, deviceList, verificationHooks(), this))
{
    connect(deviceList, &DeviceList::sigEntryChanged, this, [this](int position, bool added) {
        emit sigControllerNewItem(added ? ITEM_NEW_DEVICE : entryItem(deviceList->mark(position)),
                                  deviceList->entryText(position));
    });
    // A new device reports to the Controller, is reached through the scan's
    // interface and its entry shows its row of the plan.
    deviceList->setNewDevices(this, [this](Sensor *sensor) {
        sensor->setCaptureInterface(scan->interfaceName());
        sensor->setBorrowedPcAddressLookup([this] { return temporaryPcAddress(); });
        sensor->setOnCommandLine(onCommandLine);
        sensor->setWaiting(waiting);
        if (!commissioning->plan().isEmpty())
            commissioning->giveRow(sensor);
    });
    // Only an announcement shows a reboot: a device listed from its record does not.
    connect(captureLines, &CaptureLines::sigAnnounced, this, [this](const QString &mac, const QString &ip) {
        if (commissioning->awaitsReboot(mac))
            verification->takeAnnouncement(mac, ip);
    });
    connect(deviceList, &DeviceList::sigMessageToUpperLayer, this, &Controller::sigMessageToUpperLayer);
    connect(network, &NetworkChange::sigMessageToUpperLayer, this, &Controller::sigMessageToUpperLayer);
    connect(commissioning, &Commissioning::sigMessageToUpperLayer, this, &Controller::sigMessageToUpperLayer);
    connect(commissioning, &Commissioning::sigPlannedDeviceStarted, this, &Controller::sigPlannedDeviceStarted);
    connect(deviceSearch, &DeviceSearch::sigMessageToUpperLayer, this, &Controller::sigMessageToUpperLayer);
    connect(verification, &Verification::sigMessageToUpperLayer, this, &Controller::sigMessageToUpperLayer);
    connect(verification, &Verification::sigScanStarted, this,
            [this] { emit sigControllerNewItem(ITEM_SCAN_STARTED, QString()); });
    connect(verification, &Verification::sigDeviceVerified, this, &Controller::sigDeviceVerified);
    connect(captureFilter, &CaptureFilter::sigMessageToUpperLayer, this, &Controller::sigMessageToUpperLayer);
    connect(scan, &Scan::sigMessageToUpperLayer, this, &Controller::sigMessageToUpperLayer);
    connect(scan, &Scan::sigStopped, this, [this] { emit sigControllerNewItem(ITEM_SCAN_STOPPED, QString()); });
    connect(scan, &Scan::sigStarted, this, [this] { emit sigControllerNewItem(ITEM_SCAN_STARTED, QString()); });
    connect(windump, &Windump::sigWindumpCaptureEvent, this, &Controller::windumpEventHandler);
    connect(windump, &Windump::sigWindumpCaptureStopped, this, &Controller::windumpStoppedHandler);
    forwardMessagesTo(this, parent);
}

Controller::~Controller()
{
    quit();
    wait();
    deviceList->clear();
}

// All the plan's run asks of the Controller: the reads and writes with their
// network change.
Commissioning::Hooks Controller::planHooks()
{
    Commissioning::Hooks hooks;
    hooks.readDevice = [this](Sensor *sensor) {
        network->clearOutcome();
        return readDevice(sensor);
    };
    hooks.writeDevice = [this](Sensor *sensor, const QString &ip, const QString &mask, const QString &gateway) {
        return writeDevice(sensor, ip, mask, gateway);
    };
    hooks.networkChangeCancelled = [this] { return network->cancelled(); };
    return hooks;
}

// All the search asks of the Controller: the PC's network change and restore,
// and the listing of a device it found.
DeviceSearch::Hooks Controller::searchHooks()
{
    DeviceSearch::Hooks hooks;
    hooks.changeNetwork = [this](QObject *window, const QString &interface, const QString &ip, const QString &mask,
                                 bool *cancelled) {
        const bool reachable = changeNetwork(window, interface, ip, mask);
        *cancelled = network->cancelled();
        return reachable;
    };
    hooks.restoreNetwork = [this] { sensorEventRequestNetworkRestore(); };
    hooks.listDevice = [this](const QString &mac, const QString &ip, Origin origin) {
        return deviceList->list(mac, ip, origin);
    };
    return hooks;
}

// All the verification asks of the Controller: the scan that sees a reboot,
// and the read back.
Verification::Hooks Controller::verificationHooks()
{
    Verification::Hooks hooks;
    hooks.scanning = [this] { return scan->running(); };
    hooks.scanReady = [this] { return scan->ready(); };
    hooks.startScan = [this] { return scan->arm(); };
    hooks.readDevice = [this](Sensor *sensor) { return readDevice(sensor); };
    return hooks;
}

void Controller::run()
{
    qDebug() << "[CONTROLLER] Thread started !";
    if (!windump->setPath(WorkingFolder::captureProgramFolder()))
        return;
    windump->start(QThread::InheritPriority);
    exec();
}

void Controller::mainWindowCmdHandler(Controller::cmdId cmd, const QString &name)
{
    switch (cmd) {
    case CMD_LIST_INTERFACES: {
        const QStringList interfaces = netConfig->getInterfaceList();
        for (const QString &entry : interfaces)
            emit sigControllerNewItem(ITEM_INTERFACE, entry);
        break;
    }
    case CMD_SELECT_INTERFACE:
        scan->select(name);
        break;
    case CMD_START_SCAN:
        scan->start();
        break;
    case CMD_STOP_SCAN:
        scan->stop();
        verification->endWaits(tr("the scan was stopped"));
        break;
    case CMD_CLEAR_DEVICES:
        selectedIndex = -1;
        deviceList->clear();
        commissioning->clearReadBacks();
        verification->endWaits(tr("the list was cleared"));
        break;
    case CMD_LOAD_DEVICE:
        deviceList->loadRecord(name);
        break;
    case CMD_SELECT_DEVICE:
        if (!deviceEntryNumber(name, &selectedIndex))
            selectedIndex = -1;
        break;
    }
}

// The capture ended without a stop (the wrapper has sent the reason).
void Controller::windumpStoppedHandler()
{
    scan->captureEnded();
    emit sigControllerNewItem(ITEM_SCAN_STOPPED, QString());
    verification->endWaits(tr("the scan ended"));
}

// The window shows only what was read from the device: a device outside the
// PC's subnet is read through the same temporary address as an Apply, which is
// removed again before the window opens.
void Controller::openSelectedDevice(const QWidget *over)
{
    Sensor *sensor = deviceAt(selectedIndex);
    if (!sensor) {
        emit sigMessageToUpperLayer(MessageWarning, tr("Please select one device"));
        return;
    }
    if (!scan->mayReach(interfaceOfDevice(sensor->getIp()), sensor->getIp()))
        return;
    // The capture pauses for the read alone: the devices that wait for their
    // reboot in a cabinet go on waiting, and the scan comes back after it.
    scan->pause();
    readDevice(sensor);
    scan->resume();
    sensor->showOver(over);
}

// A refused device is not contacted, so it needs no network change either.
static bool changesNetworkFor(const Sensor *sensor)
{
    return sensor->configuresLocalAddressAutomatically() && sensor->getAddressSharedWith().isEmpty();
}

bool Controller::readDevice(Sensor *sensor)
{
    // Where the read cannot be recorded, the Sensor refuses it before any contact.
    const bool automatic = changesNetworkFor(sensor) && DeviceRecord::workingFolderProblem().isEmpty();
    // A cancelled or failed change ends the read before the device is contacted;
    // the change has undone itself and told why.
    if (automatic && !requestNetworkChange(nullptr, sensor->getIp(), sensor->getMask())) {
        if (network->cancelled())
            sensor->noteReadCancelled();
        else
            sensor->noteSubnetUnreachable(network->failure());
        return false;
    }
    const bool read = sensor->getConfigFromSensor(true);
    if (automatic)
        sensorEventRequestNetworkRestore();
    sensor->logCurrentConfig();
    emit sigDeviceRead(
            sensor->getMac(), read,
            read ? QStringList {sensor->getIp(), sensor->getMask(), sensor->getGateway()}.join(QLatin1Char(' '))
                 : sensor->readProblemText());
    return read;
}

bool Controller::writeDevice(Sensor *sensor, const QString &ip, const QString &mask, const QString &gateway)
{
    // The PC must reach the device where it is now, not where it will be.
    if (changesNetworkFor(sensor) && !requestNetworkChange(nullptr, sensor->getIp(), sensor->getMask())) {
        commissioning->recordWrite(
                sensor, ip, mask, gateway,
                network->cancelled() ? DeviceAccess::cancelledText() : Sensor::subnetUnreachableText(), false);
        return false;
    }
    // The Sensor asks for the restore itself once the write has ended.
    return sensor->setConfigToSensor(ip, mask, gateway);
}

// A written device waits for its reboot, which shows whether it took the
// parameters; without a scan to see it, it stays "scan required".
void Controller::sensorEventConfigChanged(const QString &mac)
{
    const int position = deviceList->positionOf(mac);
    const Sensor *sensor = deviceList->at(position);
    if (!sensor || !sensor->hasMac(mac))
        return;
    const IpParameters written = sensor->writtenParameters();
    deviceList->setMark(position, Mark::ScanRequired);
    if (!verifiesWrites ||
        !verification->arm(mac, written.ip.toString(), written.mask.toString(), written.gateway.toString()))
        deviceList->show(position);
}

void Controller::sensorEventWriteEnded(const QString &, const QString &ip, const QString &mask, const QString &gateway,
                                       const QString &failure)
{
    if (const auto *sensor = qobject_cast<const Sensor *>(sender()))
        commissioning->recordWrite(sensor, ip, mask, gateway, failure,
                                   failure.isEmpty() || sensor->lastWriteMayHaveArrived());
}

Controller::Search Controller::findRunningDevices(const QString &subnet, QObject *window)
{
    return deviceSearch->find(subnet, scan->interfaceName(), waiting, window);
}

bool Controller::loadPlan(const QString &path)
{
    // The PC's addresses are known once an interface is chosen; else Apply refuses them later.
    QList<QHostAddress> pcAddresses;
    const QList<QNetworkAddressEntry> entries =
            netConfig->ipv4Entries(netConfig->getInterfaceIndex(scan->interfaceName()));
    for (const QNetworkAddressEntry &entry : entries)
        pcAddresses << entry.ip();
    return commissioning->loadPlan(path, pcAddresses, *deviceList);
}

// The PC's network change and restore are its NetworkChange's: the Controller
// tells it the interface that reaches a device and the addresses of the listed
// devices, and answers sigControllerNetworkReady once per request.

// A device is reached through the interface of the capture that found it, even
// when another interface has been chosen since; a loaded device through the one
// chosen now.
QString Controller::interfaceOfDevice(const QString &ip) const
{
    const QString captured = deviceList->captureInterfaceOf(ip);
    return captured.isEmpty() ? scan->interfaceName() : captured;
}

void Controller::sensorEventRequestNetworkChange(const QString &ip, const QString &mask)
{
    requestNetworkChange(nullptr, ip, mask);
}

bool Controller::requestNetworkChange(QObject *window, const QString &ip, const QString &mask)
{
    const bool reachable = changeNetwork(window, interfaceOfDevice(ip), ip, mask);
    emit sigControllerNetworkReady(reachable);
    return reachable;
}

bool Controller::changeNetwork(QObject *window, const QString &interfaceToChange, const QString &ip,
                               const QString &mask)
{
    return network->change(window, interfaceToChange, ip, mask, deviceList->addresses());
}

void Controller::sensorEventRequestNetworkRestore()
{
    network->restore(nullptr);
}
