#include "announcement.h"

#include "addresstext.h"
#include "ipparameters.h"
#include "windump.h"

bool isDeviceAddress(const QString &text)
{
    quint32 address = 0;
    return AddressText::parseDottedQuad(text, &address) && IpParameters::isDeviceAddress(address);
}

namespace {

// The second blank-separated field, the frame's sender MAC, which must end
// before the ARP text at end; empty when there is none.
QString senderMacText(const QByteArray &line, int end)
{
    const int macAt = line.indexOf(' ') + 1;
    const int macEnd = macAt > 0 ? line.indexOf(' ', macAt) : -1;
    if (macAt <= 0 || macEnd < 0 || macEnd > end)
        return QString();
    return QString::fromLatin1(line.constData() + macAt, macEnd - macAt);
}

// The bytes from at up to the next blank, comma or line end.
QByteArray wordAt(const QByteArray &line, int at)
{
    int end = at;
    while (end < line.size() && line.at(end) != ' ' && line.at(end) != ',' && line.at(end) != '\n' &&
           line.at(end) != '\r')
        ++end;
    return line.mid(at, end - at);
}

} // namespace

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
    const QString mac = senderMacText(line, senderAt);
    const QString ip = QString::fromLatin1(address);
    if (!AddressText::isMacText(mac) || !isDeviceAddress(ip))
        return false;
    announcement->mac = mac;
    announcement->ip = ip;
    return true;
}

bool parseHeardSender(const QByteArray &line, Announcement *heard)
{
    static const QByteArray request(" arp who-has ");
    static const QByteArray tell(" tell ");
    static const QByteArray reply(" arp reply ");
    static const QByteArray isAt(" is-at ");
    if (line.size() > Windump::maxLineLength + 1)
        return false;
    QByteArray sender;
    int arpAt = line.indexOf(request);
    if (arpAt >= 0) {
        const QByteArray asked = wordAt(line, arpAt + request.size());
        const int tellAt = arpAt + request.size() + asked.size();
        if (line.mid(tellAt, tell.size()) != tell)
            return false;
        sender = wordAt(line, tellAt + tell.size());
        // Asking for its own address is the boot announcement.
        if (sender == asked)
            return false;
    } else {
        arpAt = line.indexOf(reply);
        if (arpAt < 0)
            return false;
        sender = wordAt(line, arpAt + reply.size());
        if (line.mid(arpAt + reply.size() + sender.size(), isAt.size()) != isAt)
            return false;
    }
    const QString mac = senderMacText(line, arpAt);
    const QString ip = QString::fromLatin1(sender);
    if (!AddressText::isMacText(mac) || !isDeviceAddress(ip))
        return false;
    heard->mac = mac;
    heard->ip = ip;
    return true;
}
