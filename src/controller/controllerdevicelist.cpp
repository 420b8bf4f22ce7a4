#include "controller.h"

#include "announcement.h"
#include "logger.h"
#include "macfilter.h"
#include "sensor.h"
#include "windump.h"

#include <QDebug>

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
