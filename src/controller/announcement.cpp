#include "announcement.h"

#include "windump.h"

#include <array>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// The four groups of a plain decimal dotted quad; false for any other text.
bool dottedQuad(const QString &text, std::array<int, 4> *groups)
{
    int group = 0;
    int digits = 0;
    int value = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('.')) {
            if (digits == 0 || group == 3)
                return false;
            (*groups)[static_cast<std::size_t>(group++)] = value;
            digits = 0;
            value = 0;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9') || (digits == 1 && value == 0) || digits == 3)
            return false;
        value = value * 10 + (c.unicode() - '0');
        ++digits;
        if (value > 255)
            return false;
    }
    if (digits == 0 || group != 3)
        return false;
    (*groups)[3] = value;
    return true;
}

} // namespace

bool isMacText(const QString &text)
{
    if (text.size() != 17)
        return false;
    for (int i = 0; i < text.size(); ++i) {
        if (i % 3 == 2 ? text.at(i) != QLatin1Char(':') : !isHexDigit(text.at(i)))
            return false;
    }
    return true;
}

bool isDeviceAddress(const QString &text)
{
    std::array<int, 4> groups {};
    if (!dottedQuad(text, &groups))
        return false;
    const int first = groups[0];
    return first != 0 && first != 127 && first < 224 && !(first == 169 && groups[1] == 254);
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
    if (address.isEmpty() || !isDigit(address.at(0)))
        return false;
    // The sender must give the address asked for, and not just its beginning.
    const int senderAt = line.indexOf(address, addressAt + address.size());
    if (senderAt < 0)
        return false;
    const int afterSender = senderAt + address.size();
    if (afterSender < line.size() && isDigit(line.at(afterSender)))
        return false;
    // The second blank-separated field is the sender's MAC address.
    const int macAt = line.indexOf(' ') + 1;
    const int macEnd = macAt > 0 ? line.indexOf(' ', macAt) : -1;
    if (macAt <= 0 || macEnd < 0 || macEnd > senderAt)
        return false;
    const QString mac = QString::fromLatin1(line.constData() + macAt, macEnd - macAt);
    const QString ip = QString::fromLatin1(address);
    if (!isMacText(mac) || !isDeviceAddress(ip))
        return false;
    announcement->mac = mac;
    announcement->ip = ip;
    return true;
}
