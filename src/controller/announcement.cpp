#include "announcement.h"

#include "addresstext.h"
#include "ipparameters.h"
#include "windump.h"

bool isDeviceAddress(const QString &text)
{
    quint32 address = 0;
    return AddressText::parseDottedQuad(text, &address) && IpParameters::isDeviceAddress(address);
}

bool parseAnnouncement(const QByteArray &line, Announcement *announcement)
{
    static const QByteArray request("arp who-has");
    if (line.size() > Windump::maxLineLength + 1)
        return false;
    const int requestAt = line.indexOf(request);
    if (requestAt < 0)
        return false;
    const int addressAt = requestAt + request.size() + 1;
    QByteArray address = line.mid(addressAt, 16);
    const int space = address.indexOf(' ');
    if (space >= 0)
        address.truncate(space);
    if (address.isEmpty() || !AddressText::isDecimalDigit(address.at(0)))
        return false;
    // The sender must give the address asked for whole, not as the beginning
    // or the end of a longer one (2.0.0.1 is not 12.0.0.1).
    const int senderAt = line.indexOf(address, addressAt + address.size());
    if (senderAt < 0)
        return false;
    const auto continuesAddress = [&line](int at) {
        return at >= 0 && at < line.size() && (AddressText::isDecimalDigit(line.at(at)) || line.at(at) == '.');
    };
    if (continuesAddress(senderAt - 1) || continuesAddress(senderAt + address.size()))
        return false;
    // The second blank-separated field is the sender's MAC address.
    const int macAt = line.indexOf(' ') + 1;
    const int macEnd = macAt > 0 ? line.indexOf(' ', macAt) : -1;
    if (macAt <= 0 || macEnd < 0 || macEnd > senderAt)
        return false;
    const QString mac = QString::fromLatin1(line.constData() + macAt, macEnd - macAt);
    const QString ip = QString::fromLatin1(address);
    if (!AddressText::isMacText(mac) || !isDeviceAddress(ip))
        return false;
    announcement->mac = mac;
    announcement->ip = ip;
    return true;
}
