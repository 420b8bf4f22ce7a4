#include "ipparameters.h"

#include "addresstext.h"

#include <QRegularExpression>

namespace {

constexpr int minimumPrefix = 1;
// A /31 or /32 leaves no address that is neither network nor broadcast address.
constexpr int maximumPrefix = 30;

quint32 networkOf(quint32 address, quint32 mask)
{
    return address & mask;
}

quint32 broadcastOf(quint32 address, quint32 mask)
{
    return address | ~mask;
}

} // namespace

bool IpParameters::parseAddress(const QString &text, QHostAddress *address)
{
    quint32 value = 0;
    if (!AddressText::parseDottedQuad(text, &value))
        return false;
    *address = QHostAddress(value);
    return true;
}

bool IpParameters::isUsableMask(const QHostAddress &mask)
{
    if (mask.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    const quint32 bits = mask.toIPv4Address();
    const quint32 hostBits = ~bits;
    // Contiguous: the host part is a run of ones from the lowest bit.
    if ((hostBits & (hostBits + 1)) != 0)
        return false;
    int prefix = 0;
    for (quint32 rest = bits; rest != 0; rest <<= 1)
        ++prefix;
    return prefix >= minimumPrefix && prefix <= maximumPrefix;
}

QString IpParameters::parse(const QString &ipText, const QString &maskText, const QString &gatewayText,
                            const QList<QHostAddress> &pcAddresses, IpParameters *parsed)
{
    const QString form = tr("Enter four numbers from 0 to 255 separated by dots, such as 192.168.0.10.");
    IpParameters values;
    if (!parseAddress(ipText, &values.ip))
        return tr("The IP address \"%1\" is not an IPv4 address.").arg(ipText) + QLatin1Char(' ') + form;
    if (!parseAddress(maskText, &values.mask))
        return tr("The subnet mask \"%1\" is not an IPv4 address.").arg(maskText) + QLatin1Char(' ') + form;
    if (!parseAddress(gatewayText, &values.gateway))
        return tr("The gateway \"%1\" is not an IPv4 address.").arg(gatewayText) + QLatin1Char(' ') + form +
                QLatin1Char(' ') + tr("For no gateway enter 0.0.0.0.");
    QString problem = values.check(pcAddresses);
    if (problem.isEmpty() && parsed)
        *parsed = values;
    return problem;
}

QString IpParameters::check(const QList<QHostAddress> &pcAddresses) const
{
    if (!isUsableMask(mask))
        return tr("The subnet mask %1 is not valid: it must be a row of ones followed by zeros that leaves "
                  "room for hosts, such as 255.255.255.0.")
                .arg(mask.toString());
    const quint32 address = ip.toIPv4Address();
    const quint32 bits = mask.toIPv4Address();
    const quint32 firstOctet = address >> 24;
    // "This network" (0) and the multicast and reserved ranges (224 and up) name no host.
    if (ip.protocol() != QAbstractSocket::IPv4Protocol || firstOctet == 0 || firstOctet >= 224)
        return tr("The IP address %1 cannot be given to a device.").arg(ip.toString());
    if (address == networkOf(address, bits))
        return tr("The IP address %1 is the network address of its subnet (mask %2): choose another address.")
                .arg(ip.toString(), mask.toString());
    if (address == broadcastOf(address, bits))
        return tr("The IP address %1 is the broadcast address of its subnet (mask %2): choose another address.")
                .arg(ip.toString(), mask.toString());
    for (const QHostAddress &own : pcAddresses) {
        if (own.protocol() == QAbstractSocket::IPv4Protocol && own.toIPv4Address() == address)
            return tr("The IP address %1 is this PC's own address: choose another address for the device.")
                    .arg(ip.toString());
    }
    const quint32 router = gateway.toIPv4Address();
    if (router != 0) {
        if (gateway.protocol() != QAbstractSocket::IPv4Protocol || networkOf(router, bits) != networkOf(address, bits))
            return tr("The gateway %1 is outside the device's subnet %2 with mask %3: enter a gateway in that "
                      "subnet, or 0.0.0.0 for none.")
                    .arg(gateway.toString(), QHostAddress(networkOf(address, bits)).toString(), mask.toString());
        if (router == address)
            return tr("The gateway %1 is the device's own address: enter the router's address, or 0.0.0.0 for none.")
                    .arg(gateway.toString());
        if (router == broadcastOf(address, bits))
            return tr("The gateway %1 is the broadcast address of the device's subnet: enter the router's address, "
                      "or 0.0.0.0 for none.")
                    .arg(gateway.toString());
    }
    return QString();
}
