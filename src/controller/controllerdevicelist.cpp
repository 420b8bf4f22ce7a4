#include "controller.h"

#include "addresstext.h"
#include "announcement.h"
#include "commissioning.h"
#include "ipparameters.h"
#include "logger.h"
#include "macfilter.h"
#include "messages.h"
#include "sensor.h"
#include "windump.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace {

// The GUI thread parses capture lines for at most this long at a time, so
// that a flood of lines never keeps the window from painting.
const int parseTurnMs = 8;
// Lines taken from the capture wrapper at once; small, since a line can
// create a device.
const int linesPerTake = 16;

} // namespace

// Many announcements may wait in the event queue at once. A line that comes
// alone is parsed at once; in a burst an announcement only makes sure that
// one queued call takes the lines, so that the lines of a burst are parsed in
// turns with the window's own events in between, never a turn per
// announcement in a row.
void Controller::windumpEventHandler(int eventId)
{
    qCDebug(captureLines) << "[CONTROLLER] Event :" << eventId;
    if (takingLinesQueued)
        return;
    if (!sinceLastTurn.isValid() || sinceLastTurn.hasExpired(parseTurnMs)) {
        takeCaptureLines();
        return;
    }
    takingLinesQueued = true;
    QMetaObject::invokeMethod(this, "takeCaptureLines", Qt::QueuedConnection);
}

// Parses the lines the capture wrapper holds for one turn; what is left is
// taken in the next turn, after the window's own events.
void Controller::takeCaptureLines()
{
    takingLinesQueued = false;
    QElapsedTimer turn;
    turn.start();
    for (;;) {
        const QList<QByteArray> lines = windump->takeLines(linesPerTake);
        for (const QByteArray &line : lines)
            windumpParseLine(line);
        if (lines.size() < linesPerTake)
            break;
        if (turn.elapsed() >= parseTurnMs) {
            takingLinesQueued = true;
            QMetaObject::invokeMethod(this, "takeCaptureLines", Qt::QueuedConnection);
            break;
        }
    }
    sinceLastTurn.start();
}

// The capture wrapper hands over whole lines, each of one capture only.
bool Controller::windumpParseLine(const QByteArray &line)
{
    Announcement announcement;
    if (!parseAnnouncement(line, &announcement))
        return listHeardDevice(line);
    if (!updateSensorList(announcement.mac, announcement.ip))
        return false;
    // Only an announcement shows a reboot: a device listed from its record does not.
    if (commissioning->awaitsReboot(announcement.mac))
        verifyAnnouncement(announcement.mac, announcement.ip);
    return true;
}

bool Controller::updateSensorList(const QString &macText, const QString &ip)
{
    if (!AddressText::isMacText(macText) || !isDeviceAddress(ip))
        return false;
    // The capture prints MACs in lower case; a record may hold capitals.
    const QString mac = macText.toLower();
    const int position = deviceList->positionOf(mac);
    return position < 0 ? appendDevice(mac, ip) : deviceList->move(position, ip);
}

bool Controller::appendDevice(const QString &mac, const QString &ip)
{
    if (!deviceList->hasRoom()) {
        qCDebug(captureLines) << "[CONTROLLER] Device list full, not listed :" << mac;
        return false;
    }
    auto *sensor = new Sensor(mac, this, nullptr);
    // Kept on purpose: see docs/architecture.md.
    if (!sensor->setIpParameters(ip, QStringLiteral("255.255.255.0"), QStringLiteral("0.0.0.0"))) {
        delete sensor;
        return false;
    }
    sensor->setCaptureInterface(interfaceName);
    sensor->setBorrowedPcAddressLookup([this] { return temporaryPcAddress(); });
    sensor->setOnCommandLine(onCommandLine);
    sensor->setWaiting(waiting);
    // Its entry shows its row of the plan.
    if (!commissioning->plan().isEmpty())
        commissioning->giveRow(sensor);
    deviceList->append(sensor, ip, listingOrigin);
    return true;
}

Controller::itemId Controller::entryItem(int position) const
{
    switch (deviceList->mark(position)) {
    case Mark::ScanRequired:
    case Mark::WaitingForReboot:
        return ITEM_CHANGED_DEVICE;
    case Mark::Verified:
        return ITEM_VERIFIED_DEVICE;
    case Mark::Mismatch:
    case Mark::NotVerified:
        return ITEM_MISMATCHED_DEVICE;
    case Mark::None:
    case Mark::Verifying:
        break;
    }
    return ITEM_UPDATED_DEVICE;
}

void Controller::showEntry(int position)
{
    emit sigControllerNewItem(entryItem(position), deviceList->entryText(position));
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
        !armVerification(mac, written.ip.toString(), written.mask.toString(), written.gateway.toString()))
        showEntry(position);
}

void Controller::clearSensorList()
{
    deviceList->clear();
    commissioning->clearReadBacks();
}

// A device log file holds "MAC IP mask gateway"; listing needs the first two,
// and the others must be valid when present. The file is only read, so it is
// opened read-only: a write-protected record (an archive, a read-only medium)
// loads as well as any other.
void Controller::loadDevice(const QString &path)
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
    const bool isText = file.size() <= largestRecord && logger.readAll(&content);
    logger.close();

    QStringList fields = content.trimmed().split(QLatin1Char(' '));
    QString problem;
    QHostAddress ip;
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
    updateSensorList(fields.at(0), fields.at(1));
}

// The capture filter from the <macfilter> elements of config.xml. Read as
// bytes: the filter is ASCII, whatever encoding the rest of the file is in.
bool Controller::windumpGenerateMacFilter(QByteArray *filter)
{
    QFile config(QDir::current().filePath(QStringLiteral("config.xml")));
    if (!config.open(QIODevice::ReadOnly)) {
        qDebug() << "[CONTROLLER] config.xml not found";
        return false;
    }
    QList<QByteArray> leftOut;
    const QByteArray output = macFilterFromConfig(config.readAll(), &leftOut);
    if (!leftOut.isEmpty()) {
        QStringList texts;
        for (const QByteArray &element : qAsConst(leftOut))
            texts << QLatin1Char('"') + QString::fromUtf8(element.left(40)).simplified() + QLatin1Char('"');
        QString warning = tr("config.xml: these MAC prefix filters were left out: %1. A prefix is one to six pairs "
                             "of hexadecimal digits separated by colons, such as 00:11:22.")
                                  .arg(texts.join(QLatin1String(", ")));
        if (output.isEmpty())
            warning +=
                    QLatin1Char(' ') + tr("No prefix is left, so the scan lists every device that announces itself.");
        emit sigMessageToUpperLayer(MessageWarning, warning);
    }
    if (output.isEmpty())
        return false;
    *filter = output;
    qDebug() << "[CONTROLLER] Windump filter :" << output;
    return true;
}
