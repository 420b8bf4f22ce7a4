#include "scan.h"

#include "capturefilter.h"
#include "messages.h"
#include "netconfig.h"
#include "windump.h"
#include "workingfolder.h"

#include <QNetworkAddressEntry>
#include <QStringList>

Scan::Scan(Windump *windump, NetConfig *netConfig, CaptureFilter *filter, QObject *parent)
    : QObject(parent)
    , windump(windump)
    , netConfig(netConfig)
    , filter(filter)
{ }

void Scan::select(const QString &name)
{
    if (!windump->selectInterface(name))
        return;
    chosenInterface = name;
    if (scanning) {
        windump->stopCapture();
        arm();
    }
}

bool Scan::choose(const QString &name)
{
    // The capture thread sets the same folder when it starts; the listing is
    // needed now, whether it has started or not.
    if (!windump->setPath(WorkingFolder::captureProgramFolder()))
        return false;
    select(name);
    return windump->isReady() && chosenInterface == name;
}

QString Scan::summary(const QString &name) const
{
    const int index = netConfig->getInterfaceIndex(name);
    QStringList addresses;
    const QList<QNetworkAddressEntry> entries = netConfig->ipv4Entries(index);
    for (const QNetworkAddressEntry &entry : entries)
        addresses << entry.ip().toString() + QLatin1Char('/') + QString::number(entry.prefixLength());
    const QString addressText = addresses.isEmpty() ? tr("no IPv4 address") : addresses.join(QLatin1String(", "));
    return addressText + QLatin1String("; ") + (netConfig->hasLink(index) ? tr("link up") : tr("no link"));
}

void Scan::start()
{
    if (!windump->isReady()) {
        emit sigStopped();
        emit sigMessageToUpperLayer(MessageWarning, tr("Please select one interface"));
        return;
    }
    arm();
    // The capture runs all the same: the devices are listed once the link is up,
    // whatever the interface's addresses.
    const int index = netConfig->getInterfaceIndex(chosenInterface);
    if (!netConfig->hasLink(index))
        emit sigMessageToUpperLayer(MessageWarning,
                                    tr("Scanning started, but \"%1\" has no link: is the network cable plugged in "
                                       "and the device switched on? Devices are listed once the link is up.")
                                            .arg(chosenInterface));
    else if (netConfig->ipv4Entries(index).isEmpty())
        emit sigMessageToUpperLayer(
                MessageWarning,
                tr("Scanning started, please reboot the device. \"%1\" has no IPv4 address: is it the interface "
                   "the device is connected to? Devices are listed all the same, but the PC reaches them through "
                   "it only once it has an address in their subnet.")
                        .arg(chosenInterface));
    else
        emit sigMessageToUpperLayer(MessageInfo, tr("Scanning started, please reboot the device"));
}

bool Scan::arm()
{
    QString captureFilter = QStringLiteral("arp");
    QByteArray macFilter;
    if (filter->macFilter(&macFilter))
        captureFilter += QLatin1String("&&") + QString::fromUtf8(macFilter.constData());
    if (!windump->startCapture(nullptr, captureFilter, Windump::NOTIFY_EACH_LINE))
        return false;
    scanning = true;
    return true;
}

void Scan::stop()
{
    captureEnded();
    windump->stopCapture();
}

// The capture ended without a stop (the wrapper has sent the reason).
void Scan::captureEnded()
{
    scanning = false;
    paused = false;
}

bool Scan::ready() const
{
    return windump->isReady();
}

void Scan::pause()
{
    if (!scanning)
        return;
    scanning = false;
    paused = true;
    windump->stopCapture();
    emit sigStopped();
}

// Whatever the operation's outcome; STOP SCAN meanwhile ends the pause for good.
void Scan::resume()
{
    if (!paused)
        return;
    paused = false;
    if (!scanning && arm())
        emit sigStarted();
}

// Without link, or without an IPv4 address (for which the PC's address is not
// changed either), the read could only fail: the technician is told why instead.
bool Scan::mayReach(const QString &name, const QString &ip)
{
    const int index = netConfig->getInterfaceIndex(name);
    if (index < 1)
        return true;
    if (!netConfig->hasLink(index)) {
        emit sigMessageToUpperLayer(MessageWarning,
                                    tr("\"%1\" has no link: is the network cable plugged in and the device "
                                       "switched on? The device %2 was not read.")
                                            .arg(name, ip));
        return false;
    }
    if (netConfig->ipv4Entries(index).isEmpty()) {
        emit sigMessageToUpperLayer(MessageWarning,
                                    tr("\"%1\" has no IPv4 address, so the PC cannot reach the device %2 through "
                                       "it: give the PC an address in the device's subnet, or choose the interface "
                                       "the device is connected to. The device was not read.")
                                            .arg(name, ip));
        return false;
    }
    return true;
}
