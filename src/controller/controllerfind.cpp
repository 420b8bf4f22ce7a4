#include "controller.h"

#include "announcement.h"
#include "netconfig.h"

#include <QNetworkInterface>

#include <algorithm>

// The PC's own requests (a search's among them) are heard as well, also
// after its temporary address is gone.
static bool isPcOwn(const QString &mac, const QString &ip)
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    const bool ownMac = std::any_of(interfaces.cbegin(), interfaces.cend(), [&mac](const QNetworkInterface &pc) {
        return pc.hardwareAddress().compare(mac, Qt::CaseInsensitive) == 0;
    });
    return ownMac || NetConfig::pcHasAddress(ip);
}

// Only a device not listed yet: a listed one is moved, and its reboot seen,
// by its announcement alone.
bool Controller::listHeardDevice(const QByteArray &line)
{
    Announcement heard;
    if (!parseHeardSender(line, &heard) || deviceList->positionOf(heard.mac.toLower()) >= 0 ||
        isPcOwn(heard.mac, heard.ip))
        return false;
    listingOrigin = Origin::Heard;
    const bool listed = updateSensorList(heard.mac, heard.ip);
    listingOrigin = Origin::Announced;
    return listed;
}
