/*
 * Turns a typed "A/N" text, or an address with its mask, into a subnet small enough to search host
 * by host. Both ways in end with a prefix length from /24 to /30 and a network address without
 * host bits, and the listing of hosts and the membership test build on that.
 */
#include "searchsubnet.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>

#include <algorithm>

namespace {

// A subnet of two host addresses is the narrowest that holds a device besides the PC.
constexpr int narrowestPrefixLength = 30;

quint32 maskBits(int prefixLength)
{
    return prefixLength == 0 ? 0 : ~quint32(0) << (32 - prefixLength);
}

} // namespace

QString SearchSubnet::parse(const QString &text, SearchSubnet *subnet)
{
    // The pattern admits octets up to 999 and lengths up to 99; setAddress and the comparison with
    // 32 reject the excess. The message echoes at most 40 characters because text that failed here
    // can be of any length.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3}(?:\\.\\d{1,3}){3})/(\\d{1,2})$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    QHostAddress address;
    if (!match.hasMatch() || !address.setAddress(match.captured(1)) ||
        address.protocol() != QAbstractSocket::IPv4Protocol || match.captured(2).toInt() > 32)
        return QCoreApplication::translate(
                       "Controller",
                       "\"%1\" is not a subnet: write its network address and prefix length, such as "
                       "192.168.0.0/24.")
                .arg(text.left(40));
    const int length = match.captured(2).toInt();
    if (length < widestPrefixLength)
        return QCoreApplication::translate(
                       "Controller",
                       "The subnet %1 is wider than /%2: a search asks every address of the subnet on the "
                       "segment, and Miralto searches at most 254 addresses at a time. Search the /%2 subnets "
                       "one by one.")
                .arg(text.trimmed())
                .arg(widestPrefixLength);
    if (length > narrowestPrefixLength)
        return QCoreApplication::translate(
                       "Controller",
                       "The subnet %1 holds no address for a device besides the PC: give a prefix length from /%2 "
                       "to /%3.")
                .arg(text.trimmed())
                .arg(widestPrefixLength)
                .arg(narrowestPrefixLength);
    const quint32 bits = address.toIPv4Address();
    if ((bits & ~maskBits(length)) != 0)
        return QCoreApplication::translate("Controller",
                                           "%1 is not the network address of a /%2 subnet: did you mean %3/%2?")
                .arg(match.captured(1))
                .arg(length)
                .arg(QHostAddress(bits & maskBits(length)).toString());
    subnet->network = bits;
    subnet->prefixLength = length;
    return QString();
}

SearchSubnet SearchSubnet::around(quint32 address, quint32 mask)
{
    int length = 0;
    while (length < 32 && (mask & (quint32(1) << (31 - length))) != 0)
        ++length;
    SearchSubnet subnet;
    subnet.prefixLength = std::clamp(length, widestPrefixLength, narrowestPrefixLength);
    subnet.network = address & maskBits(subnet.prefixLength);
    return subnet;
}

QString SearchSubnet::text() const
{
    return QStringLiteral("%1/%2").arg(QHostAddress(network).toString()).arg(prefixLength);
}

QString SearchSubnet::mask() const
{
    return QHostAddress(maskBits(prefixLength)).toString();
}

QList<quint32> SearchSubnet::hosts() const
{
    QList<quint32> addresses;
    const quint32 broadcast = network | ~maskBits(prefixLength);
    // A /24 gives 254 addresses, .1 to .254, and a /30 gives two.
    for (quint32 address = network + 1; address < broadcast; ++address)
        addresses.append(address);
    return addresses;
}

bool SearchSubnet::contains(quint32 address) const
{
    // Compares with network as stored, so a network with host bits set would match nothing. The
    // network and broadcast addresses count as contained, although hosts() leaves them out.
    return (address & maskBits(prefixLength)) == network;
}
