#include "controller.h"

#include "logger.h"
#include "netconfig.h"
#include "netsh.h"
#include "sensor.h"
#include "windump.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHostAddress>

namespace {

// Text of a device list entry; its leading number identifies the entry.
QString entryText(int position, const QString &mac, const QString &ip)
{
    return QString::number(position) + QLatin1String(" - MAC ") + mac + QLatin1String(" - IP ") + ip;
}

// The PC takes the device's address with another last digit, so that both
// share the device's subnet for any mask that leaves the last digit free.
QString pcAddressFor(const QString &deviceIp)
{
    return deviceIp.left(deviceIp.size() - 1) +
            (deviceIp.endsWith(QLatin1Char('7')) ? QLatin1String("9") : QLatin1String("7"));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

Controller::Controller(QObject *parent)
    : QThread(parent)
    , netConfig(new NetConfig(this))
    , netsh(new Netsh(this))
    , windump(new Windump(this))
{
    connect(windump, &Windump::sigWindumpCaptureEvent, this, &Controller::windumpEventHandler);
    if (parent)
        connect(this, SIGNAL(sigMessageToUpperLayer(int, QString)), parent, SLOT(messageFromLowerLayer(int, QString)));
}

Controller::~Controller()
{
    quit();
    wait();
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
        if (windump->selectInterface(name))
            interfaceName = name;
        break;
    case CMD_START_SCAN:
        startScan();
        break;
    case CMD_STOP_SCAN:
        windump->stopCapture();
        break;
    case CMD_CLEAR_DEVICES:
        selectedIndex = -1;
        clearSensorList();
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

void Controller::startScan()
{
    if (!windump->isReady()) {
        emit sigControllerNewItem(ITEM_SCAN_STOPPED, QString());
        emit sigMessageToUpperLayer(1, tr("Please select one interface"));
        return;
    }
    QString filter = QStringLiteral("arp");
    QByteArray macFilter;
    if (windumpGenerateMacFilter(&macFilter))
        filter += QLatin1String("&&") + QString::fromUtf8(macFilter.constData());
    windump->startCapture(nullptr, filter, Windump::NOTIFY_EACH_LINE);
    emit sigMessageToUpperLayer(2, tr("Scanning started, please reboot the device"));
}

void Controller::messageFromLowerLayer(int level, const QString &error)
{
    emit sigMessageToUpperLayer(level, error);
}

void Controller::windumpEventHandler(int eventId)
{
    QByteArray line;
    if (!windump->getLine(eventId, &line))
        return;
    qDebug() << "[CONTROLLER] Event :" << eventId;
    windumpParseLine(line);
}

// Recognises a booting device's announcement of its own address,
// "... <sender MAC> ... arp who-has A tell A", in the capture program's text.
// A line may arrive in pieces: everything up to a line feed is parsed together.
bool Controller::windumpParseLine(const QByteArray &line)
{
    static const QByteArray request("arp who-has");
    lineBuffer += line;

    bool listed = false;
    const int requestAt = lineBuffer.indexOf(request);
    if (requestAt >= 0) {
        const int addressAt = requestAt + request.size() + 1;
        QByteArray address = lineBuffer.mid(addressAt, 16);
        const int space = address.indexOf(' ');
        if (space >= 0)
            address.truncate(space);
        // The sender must give the address asked for, and not just its beginning.
        const int senderAt = address.isEmpty() || !isDigit(address.at(0))
                ? -1
                : lineBuffer.indexOf(address, addressAt + address.size());
        const int afterSender = senderAt + address.size();
        if (senderAt >= 0 && !(afterSender < lineBuffer.size() && isDigit(lineBuffer.at(afterSender)))) {
            const QList<QByteArray> fields = lineBuffer.left(senderAt).split(' ');
            if (fields.size() >= 2 && fields.at(1).size() == 17)
                listed = updateSensorList(QString::fromUtf8(fields.at(1)), QString::fromUtf8(address));
        }
    }

    if (lineBuffer.endsWith('\n'))
        lineBuffer.clear();
    return listed;
}

bool Controller::updateSensorList(const QString &mac, const QString &ip)
{
    const QString defaultMask = QStringLiteral("255.255.255.0");
    const QString defaultGateway = QStringLiteral("0.0.0.0");

    Sensor *known = nullptr;
    for (Sensor *sensor : qAsConst(sensorList)) {
        if (sensor->hasMac(mac)) {
            known = sensor;
            break;
        }
    }

    if (!known) {
        auto *sensor = new Sensor(mac, this, nullptr);
        if (!sensor->setIpParameters(ip, defaultMask, defaultGateway)) {
            delete sensor;
            return false;
        }
        sensorList.append(sensor);
        sensorIndex.insert(mac, sensorList.size() - 1);
        const QString text = entryText(sensorList.size() - 1, mac, ip);
        emit sigControllerNewItem(ITEM_NEW_DEVICE, text);
        qDebug() << "[CONTROLLER] New Entry :" << text;
        return true;
    }

    if (known->getIp() == ip)
        return true;
    if (!known->setIpParameters(ip, defaultMask, defaultGateway))
        return false;
    const QString text = entryText(sensorIndex.value(mac), mac, ip);
    emit sigControllerNewItem(ITEM_UPDATED_DEVICE, text);
    qDebug() << "[CONTROLLER] Updated Entry :" << text;
    return true;
}

void Controller::sensorEventConfigChanged(const QString &mac)
{
    const auto found = sensorIndex.constFind(mac);
    if (found == sensorIndex.constEnd())
        return;
    const int position = found.value();
    if (position < 0 || position >= sensorList.size() || !sensorList.at(position)->hasMac(mac))
        return;
    const Sensor *sensor = sensorList.at(position);
    emit sigControllerNewItem(ITEM_CHANGED_DEVICE,
                              entryText(position, sensor->getMac(), sensor->getIp()) + tr(" - scan required"));
}

void Controller::clearSensorList()
{
    while (!sensorList.isEmpty())
        delete sensorList.takeFirst();
}

// A device log file holds "MAC IP mask gateway"; listing needs the first two.
// The file is only read, so it is opened read-only: a write-protected record
// (an archive, a read-only medium) loads as well as any other.
void Controller::loadDevice(const QString &path)
{
    Logger logger;
    if (!logger.open(path, QIODevice::ReadOnly))
        return;
    QString content;
    if (logger.readAll(&content)) {
        const QStringList fields = content.split(QLatin1Char(' '));
        if (fields.size() < 2)
            emit sigMessageToUpperLayer(1, tr("Cannot load device"));
        else
            updateSensorList(fields.at(0), fields.at(1));
    }
    logger.close();
}

// Turns the <macfilter> elements of config.xml into a capture filter that
// compares the leading bytes of the Ethernet source address (offset 6).
bool Controller::windumpGenerateMacFilter(QByteArray *filter)
{
    static const QByteArray openTag("<macfilter>");
    static const QByteArray closeTag("</macfilter>");
    const QString configName = QStringLiteral("config.xml");

    Logger logger;
    if (!Logger::exists(configName) || !logger.openInWorkingFolder(configName, QIODevice::ReadOnly)) {
        qDebug() << "[CONTROLLER] config.xml not found";
        return false;
    }
    QString text;
    if (!logger.readAll(&text)) {
        qDebug() << "[CONTROLLER] No data read on config.xml";
        logger.close();
        return false;
    }
    const QByteArray content = text.toUtf8();

    QByteArray output("(");
    int openAt = content.indexOf(openTag);
    while (openAt >= 0) {
        const int start = openAt + openTag.size();
        const int end = content.indexOf(closeTag, start);
        if (end >= 0) {
            const QList<QByteArray> fields = content.mid(start, end - start).split(':');
            if (!fields.constFirst().isEmpty() && fields.size() <= 6) {
                output += '(';
                for (int i = 0; i < fields.size(); ++i)
                    output += "ether[" + QByteArray::number(6 + i) + ":1]==0x" + fields.at(i) + "&&";
                output.chop(2);
                output += ")||";
            }
        }
        openAt = content.indexOf(openTag, start);
    }

    logger.close();
    if (output.size() < 2)
        return false;
    output.chop(2);
    output += ')';
    *filter = output;
    qDebug() << "[CONTROLLER] Windump filter :" << output;
    return true;
}

void Controller::sensorEventRequestNetworkChange(const QString &ip, const QString &mask)
{
    // Only the most recent change can be restored.
    delete restoreFile;
    restoreFile = nullptr;

    if (interfaceName.isEmpty()) {
        emit sigMessageToUpperLayer(1, tr("Please select one interface"));
        emit sigControllerNetworkReady(false);
        return;
    }
    if (!cfgMutex.tryLock()) {
        qDebug() << "[CONTROLLER] Cfg mutex not available - please wait";
        emit sigControllerNetworkReady(false);
        return;
    }

    bool reachable = false;
    const int index = netConfig->getInterfaceIndex(interfaceName);
    if (index < 1) {
        emit sigMessageToUpperLayer(0, tr("Invalid interface, please check that connection is up"));
    } else if (netConfig->isInInterfaceSubnet(index, ip)) {
        qDebug() << "[CONTROLLER] Network change unnecessary";
        reachable = true;
    } else if (QHostAddress(ip).protocol() != QAbstractSocket::IPv4Protocol) {
        // Device records only hold valid addresses; never hand netsh anything else.
        qDebug() << "[CONTROLLER] Invalid device address :" << ip;
    } else {
        restoreFile = new QFile(QDir::currentPath() + QLatin1String("/restore.txt"));
        if (restoreFile->exists())
            qDebug() << "[CONTROLLER] Warning: Restoration file detected!";
        if (netsh->setInterface(interfaceName, pcAddressFor(ip), mask, false, restoreFile)) {
            qDebug() << "[CONTROLLER] Network change OK - restore file at:" << restoreFile->fileName();
            // Give the system time to bring the new address up before the device is contacted.
            QThread::sleep(1);
            reachable = true;
        } else {
            qDebug() << "[CONTROLLER] Network change failed";
            emit sigMessageToUpperLayer(0, tr("Network change failed, please configure local address manually"));
        }
    }

    cfgMutex.unlock();
    emit sigControllerNetworkReady(reachable);
}

void Controller::sensorEventRequestNetworkRestore()
{
    if (!restoreFile)
        return;
    if (!cfgMutex.tryLock())
        return;
    const bool restored = netsh->runScript(restoreFile);
    qDebug() << "[CONTROLLER] Network restore :" << restored;
    delete restoreFile;
    restoreFile = nullptr;
    cfgMutex.unlock();
}

void Controller::openSelectedDevice()
{
    if (selectedIndex < 0 || selectedIndex >= sensorList.size()) {
        emit sigMessageToUpperLayer(1, tr("Please select one device"));
        return;
    }
    Sensor *sensor = sensorList.at(selectedIndex);
    sensor->getConfigFromSensor(true);
    sensor->logCurrentConfig();
    sensor->show();
    sensor->raise();
}
