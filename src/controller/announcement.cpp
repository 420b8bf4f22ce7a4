#include "announcement.h"

#include <QList>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool parseAnnouncement(const QByteArray &line, Announcement *announcement)
{
    static const QByteArray request("arp who-has");
    const int requestAt = line.indexOf(request);
    if (requestAt < 0)
        return false;
    const int addressAt = requestAt + request.size() + 1;
    QByteArray address = line.mid(addressAt, 16);
    const int space = address.indexOf(' ');
    if (space >= 0)
        address.truncate(space);
    if (address.isEmpty() || !isDigit(address.at(0)))
        return false;
    // The sender must give the address asked for, and not just its beginning.
    const int senderAt = line.indexOf(address, addressAt + address.size());
    if (senderAt < 0)
        return false;
    const int afterSender = senderAt + address.size();
    if (afterSender < line.size() && isDigit(line.at(afterSender)))
        return false;
    const QList<QByteArray> fields = line.left(senderAt).split(' ');
    if (fields.size() < 2 || fields.at(1).size() != 17)
        return false;
    announcement->mac = QString::fromUtf8(fields.at(1));
    announcement->ip = QString::fromUtf8(address);
    return true;
}
