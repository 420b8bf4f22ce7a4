#include "controller.h"

#include "announcement.h"
#include "ipparameters.h"
#include "logger.h"
#include "macfilter.h"
#include "sensor.h"
#include "windump.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Text of a device list entry; its leading number identifies the entry.
QString entryText(int position, const QString &mac, const QString &ip)
{
    return QString::number(position) + QLatin1String(" - MAC ") + mac + QLatin1String(" - IP ") + ip;
}

} // namespace

void Controller::windumpEventHandler(int eventId)
{
    QByteArray line;
    if (!windump->getLine(eventId, &line))
        return;
    qDebug() << "[CONTROLLER] Event :" << eventId;
    windumpParseLine(line);
}

// A line may arrive in pieces: everything up to a line feed is parsed together.
bool Controller::windumpParseLine(const QByteArray &line)
{
    lineBuffer += line;
    Announcement announcement;
    const bool listed =
            parseAnnouncement(lineBuffer, &announcement) && updateSensorList(announcement.mac, announcement.ip);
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

// A device log file holds "MAC IP mask gateway"; listing needs the first two,
// and the others must be valid when present. The file is only read, so it is
// opened read-only: a write-protected record (an archive, a read-only medium)
// loads as well as any other.
void Controller::loadDevice(const QString &path)
{
    // A record is one short line; anything longer is not one.
    constexpr qint64 largestRecord = 256;
    static const QRegularExpression macText(QStringLiteral("^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$"));
    const QString fileName = QDir::toNativeSeparators(path);
    Logger logger;
    QString content;
    if (!QFileInfo(path).isFile() || !logger.open(path, QIODevice::ReadOnly) || !logger.readAll(&content)) {
        emit sigMessageToUpperLayer(1, tr("Cannot load device: the file %1 cannot be read.").arg(fileName));
        return;
    }
    logger.close();

    QStringList fields = content.trimmed().split(QLatin1Char(' '));
    QString problem;
    QHostAddress ip;
    if (QFileInfo(path).size() > largestRecord || fields.size() < 2 || fields.size() > 4)
        problem = tr("the file %1 is not a device record, which holds a MAC address, an IP address, a subnet mask "
                     "and a gateway.")
                          .arg(fileName);
    else if (!macText.match(fields.at(0)).hasMatch())
        problem = tr("\"%1\" is not a MAC address: six pairs of hexadecimal digits separated by colons.")
                          .arg(fields.at(0).left(40));
    else if (fields.size() == 4)
        problem = IpParameters::parse(fields.at(1), fields.at(2), fields.at(3), {}, nullptr);
    else if (!IpParameters::parseAddress(fields.at(1), &ip))
        problem = tr("The IP address \"%1\" is not an IPv4 address.").arg(fields.at(1).left(40));
    else if (fields.size() == 3)
        problem = tr("the record has a subnet mask but no gateway.");
    if (!problem.isEmpty()) {
        emit sigMessageToUpperLayer(1, tr("Cannot load device: %1").arg(problem));
        return;
    }
    updateSensorList(fields.at(0), fields.at(1));
}

// The capture filter from the <macfilter> elements of config.xml.
bool Controller::windumpGenerateMacFilter(QByteArray *filter)
{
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
    logger.close();
    const QByteArray output = macFilterFromConfig(text.toUtf8());
    if (output.isEmpty())
        return false;
    *filter = output;
    qDebug() << "[CONTROLLER] Windump filter :" << output;
    return true;
}
