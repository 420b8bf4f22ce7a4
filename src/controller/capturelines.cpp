#include "capturelines.h"

#include "announcement.h"
#include "devicelist.h"
#include "netconfig.h"
#include "windump.h"

#include <QDebug>
#include <QList>
#include <QNetworkInterface>

#include <algorithm>

namespace {

// The GUI thread parses capture lines for at most this long at a time, so
// that a flood of lines never keeps the window from painting.
const int parseTurnMs = 8;
// Lines taken from the capture wrapper at once; small, since a line can
// create a device.
const int linesPerTake = 16;

// The PC's own requests (a search's among them) are heard as well, also
// after its temporary address is gone.
bool isPcOwn(const QString &mac, const QString &ip)
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    const bool ownMac = std::any_of(interfaces.cbegin(), interfaces.cend(), [&mac](const QNetworkInterface &pc) {
        return pc.hardwareAddress().compare(mac, Qt::CaseInsensitive) == 0;
    });
    return ownMac || NetConfig::pcHasAddress(ip);
}

} // namespace

CaptureLines::CaptureLines(Windump *windump, DeviceList *devices, QObject *parent)
    : QObject(parent)
    , windump(windump)
    , devices(devices)
{ }

void CaptureLines::takeAnnounced(int eventId)
{
    qCDebug(captureLines) << "[CONTROLLER] Event :" << eventId;
    if (takingLinesQueued)
        return;
    if (!sinceLastTurn.isValid() || sinceLastTurn.hasExpired(parseTurnMs)) {
        takeLines();
        return;
    }
    takingLinesQueued = true;
    QMetaObject::invokeMethod(this, "takeLines", Qt::QueuedConnection);
}

// Parses the lines the capture wrapper holds for one turn; what is left is
// taken in the next turn, after the window's own events.
void CaptureLines::takeLines()
{
    takingLinesQueued = false;
    QElapsedTimer turn;
    turn.start();
    for (;;) {
        const QList<QByteArray> lines = windump->takeLines(linesPerTake);
        for (const QByteArray &line : lines)
            parseLine(line);
        if (lines.size() < linesPerTake)
            break;
        if (turn.elapsed() >= parseTurnMs) {
            takingLinesQueued = true;
            QMetaObject::invokeMethod(this, "takeLines", Qt::QueuedConnection);
            break;
        }
    }
    sinceLastTurn.start();
}

bool CaptureLines::parseLine(const QByteArray &line)
{
    Announcement announcement;
    if (!parseAnnouncement(line, &announcement))
        return listHeardDevice(line);
    if (!devices->list(announcement.mac, announcement.ip, DeviceList::Origin::Announced))
        return false;
    emit sigAnnounced(announcement.mac, announcement.ip);
    return true;
}

// Only a device not listed yet: a listed one is moved, and its reboot seen,
// by its announcement alone.
bool CaptureLines::listHeardDevice(const QByteArray &line)
{
    Announcement heard;
    if (!parseHeardSender(line, &heard) || devices->positionOf(heard.mac.toLower()) >= 0 ||
        isPcOwn(heard.mac, heard.ip))
        return false;
    return devices->list(heard.mac, heard.ip, DeviceList::Origin::Heard);
}
