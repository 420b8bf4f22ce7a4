#include "controller.h"

#include "messages.h"
#include "netconfig.h"
#include "netsh.h"
#include "sensor.h"
#include "windump.h"

#include <QDebug>
#include <QDir>
#include <QFile>

// The Controller's members are defined in four files: this one (commands, the
// capture thread, opening a device), controllerdevicelist.cpp (capture lines, the
// device list, the capture filter), controllernetwork.cpp (the PC's network
// change and restore) and controllerverification.cpp (a written device checked
// after its reboot).

Controller::Controller(QObject *parent)
    : QThread(parent)
    , netConfig(new NetConfig(this))
    , netsh(new Netsh(this))
    , windump(new Windump(this))
{
    connect(windump, &Windump::sigWindumpCaptureEvent, this, &Controller::windumpEventHandler);
    connect(windump, &Windump::sigWindumpCaptureStopped, this, &Controller::windumpStoppedHandler);
    forwardMessagesTo(this, parent);
}

Controller::~Controller()
{
    quit();
    wait();
    networkWork.waitForFinished();
    clearSensorList();
    delete restoreFile;
}

void Controller::run()
{
    qDebug() << "[CONTROLLER] Thread started !";
    if (!windump->setPath(QDir::currentPath()))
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
        selectInterface(name);
        break;
    case CMD_START_SCAN:
        startScan();
        break;
    case CMD_STOP_SCAN:
        scanning = false;
        windump->stopCapture();
        endVerificationWaits(tr("the scan was stopped"));
        break;
    case CMD_CLEAR_DEVICES:
        selectedIndex = -1;
        clearSensorList();
        endVerificationWaits(tr("the list was cleared"));
        break;
    case CMD_LOAD_DEVICE:
        loadDevice(name);
        break;
    case CMD_SELECT_DEVICE: {
        bool ok = false;
        const int index = name.split(QLatin1Char(' ')).constFirst().toInt(&ok, 10);
        selectedIndex = ok ? index : -1;
        break;
    }
    }
}

// A scan runs on the interface last chosen: choosing another one while a
// scan runs moves the capture to it.
void Controller::selectInterface(const QString &name)
{
    if (!windump->selectInterface(name))
        return;
    interfaceName = name;
    if (scanning) {
        windump->stopCapture();
        armCapture();
    }
}

bool Controller::chooseInterface(const QString &name)
{
    // The capture thread sets the same folder when it starts; the listing is
    // needed now, whether it has started or not.
    if (!windump->setPath(QDir::currentPath()))
        return false;
    selectInterface(name);
    return windump->isReady() && interfaceName == name;
}

bool Controller::listDevice(const QString &mac, const QString &ip)
{
    return updateSensorList(mac, ip);
}

void Controller::startScan()
{
    if (!windump->isReady()) {
        emit sigControllerNewItem(ITEM_SCAN_STOPPED, QString());
        emit sigMessageToUpperLayer(MessageWarning, tr("Please select one interface"));
        return;
    }
    armCapture();
    emit sigMessageToUpperLayer(MessageInfo, tr("Scanning started, please reboot the device"));
}

// Asks the capture wrapper for a capture of the devices' announcements;
// false when one runs already.
bool Controller::armCapture()
{
    QString filter = QStringLiteral("arp");
    QByteArray macFilter;
    if (windumpGenerateMacFilter(&macFilter))
        filter += QLatin1String("&&") + QString::fromUtf8(macFilter.constData());
    if (!windump->startCapture(nullptr, filter, Windump::NOTIFY_EACH_LINE))
        return false;
    scanning = true;
    return true;
}

// The capture ended without a stop (the wrapper has sent the reason).
void Controller::windumpStoppedHandler()
{
    scanning = false;
    emit sigControllerNewItem(ITEM_SCAN_STOPPED, QString());
    endVerificationWaits(tr("the scan ended"));
}

void Controller::messageFromLowerLayer(int level, const QString &error)
{
    emit sigMessageToUpperLayer(level, error);
}

// The window shows only what was read from the device: a device outside the
// PC's subnet is read through the same temporary address as an Apply, which is
// removed again before the window opens.
void Controller::openSelectedDevice()
{
    Sensor *sensor = deviceAt(selectedIndex);
    if (!sensor) {
        emit sigMessageToUpperLayer(MessageWarning, tr("Please select one device"));
        return;
    }
    readDevice(sensor);
    sensor->show();
    sensor->raise();
}

Sensor *Controller::deviceAt(int position) const
{
    return position >= 0 && position < sensorList.size() ? sensorList.at(position) : nullptr;
}

int Controller::positionOf(const QString &mac) const
{
    return sensorIndex.value(mac, -1);
}

// A refused device is not contacted, so it needs no network change either.
static bool changesNetworkFor(const Sensor *sensor)
{
    return sensor->configuresLocalAddressAutomatically() && sensor->getAddressSharedWith().isEmpty();
}

bool Controller::readDevice(Sensor *sensor)
{
    const bool automatic = changesNetworkFor(sensor);
    if (automatic)
        requestNetworkChange(nullptr, sensor->getIp(), sensor->getMask());
    // After a failed change the read tells why the device cannot be reached.
    const bool read = sensor->getConfigFromSensor(true);
    if (automatic)
        sensorEventRequestNetworkRestore();
    sensor->logCurrentConfig();
    return read;
}

bool Controller::writeDevice(Sensor *sensor, const QString &ip, const QString &mask, const QString &gateway)
{
    // The PC must reach the device where it is now, not where it will be.
    if (changesNetworkFor(sensor) && !requestNetworkChange(nullptr, sensor->getIp(), sensor->getMask())) {
        sensorEventRequestNetworkRestore();
        return false;
    }
    // The Sensor asks for the restore itself once the write has ended.
    return sensor->setConfigToSensor(ip, mask, gateway);
}
