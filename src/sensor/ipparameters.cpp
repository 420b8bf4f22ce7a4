/*
 * Decides whether an IPv4 address, mask and gateway can belong to a device, and gives the reason
 * against them as a translated sentence, where an empty text means no objection. Texts become
 * addresses in parse, which hands them to check; that tests the mask first, because the subnet
 * comparisons rest on it, then the IP address, then the gateway. The range an address falls in
 * settles both the verdict and its wording. Values with the origin Reported are judged more
 * loosely than others. Only parseRecord stops at well-formed numbers, so its results have not
 * passed check.
 */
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

// Host is what remains when no special range applies; Reserved also stands for an address that is
// not IPv4.
enum class Range { Host, ThisNetwork, Loopback, LinkLocal, Multicast, Reserved };

Range rangeOf(quint32 address)
{
    const quint32 first = address >> 24;
    const quint32 second = (address >> 16) & 0xff;
    if (first == 0)
        return Range::ThisNetwork;
    if (first == 127)
        return Range::Loopback;
    if (first == 169 && second == 254)
        return Range::LinkLocal;
    if (first >= 224 && first < 240)
        return Range::Multicast;
    if (first >= 240)
        return Range::Reserved;
    return Range::Host;
}

// A null or IPv6 address has no usable IPv4 number, so it counts as Reserved and can never pass as
// a host.
Range rangeOf(const QHostAddress &address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol ? rangeOf(address.toIPv4Address()) : Range::Reserved;
}

// Loopback and link-local addresses are host addresses, though never a device's on the segment.
bool isHostRange(Range range)
{
    return range == Range::Host || range == Range::Loopback || range == Range::LinkLocal;
}

// Why an address of the range is no device's: a sentence that completes the field's own.
QString rangeReason(Range range)
{
    switch (range) {
    // Host has no reason against it and gives an empty text; the callers ask only about ranges
    // they have refused.
    case Range::Host:
        break;
    case Range::ThisNetwork:
        return IpParameters::tr("addresses beginning with 0 stand for \"this network\", not for a device.");
    case Range::Loopback:
        return IpParameters::tr("it is a loopback address (127.x.x.x), which never leaves the computer that uses it.");
    case Range::LinkLocal:
        return IpParameters::tr(
                "it is a link-local address (169.254.x.x), which a device only takes by itself when it has none.");
    case Range::Multicast:
        return IpParameters::tr("it is a multicast address (224.x.x.x to 239.x.x.x), which names a group of devices.");
    case Range::Reserved:
        return IpParameters::tr(
                "addresses from 240.0.0.0 on are reserved, and 255.255.255.255 is the broadcast to every device.");
    }
    return QString();
}

// The range must be the one rangeOf gave for this ip, or the sentence names the wrong reason.
QString ipRangeProblem(const QHostAddress &ip, Range range)
{
    return IpParameters::tr("The IP address %1 cannot be given to a device: %2").arg(ip.toString(), rangeReason(range));
}

} // namespace

// On failure address keeps its old value.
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

// The strict rule: loopback and link-local addresses fail here, although check accepts them from a
// reporting device.
bool IpParameters::isDeviceAddress(quint32 address)
{
    return rangeOf(address) == Range::Host;
}

// Judges the range alone. Whether the address is its subnet's network or broadcast address depends
// on the mask, so only check can tell.
QString IpParameters::deviceAddressProblem(const QHostAddress &ip)
{
    const Range range = rangeOf(ip);
    return range == Range::Host ? QString() : ipRangeProblem(ip, range);
}

// Stops at the first problem, in the order IP address, mask, gateway. The values are gathered
// locally and copied to parsed only when all checks pass, so a failure leaves it unchanged; a null
// parsed merely validates.
QString IpParameters::parse(const QString &ipText, const QString &maskText, const QString &gatewayText,
                            const QList<QHostAddress> &pcAddresses, IpParameters *parsed, Origin origin)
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
    QString problem = values.check(pcAddresses, origin);
    if (problem.isEmpty() && parsed)
        *parsed = values;
    return problem;
}

QString IpParameters::check(const QList<QHostAddress> &pcAddresses, Origin origin) const
{
    if (!isUsableMask(mask))
        return tr("The subnet mask %1 is not valid: it must be a row of ones followed by zeros that leaves "
                  "room for hosts, such as 255.255.255.0.")
                .arg(mask.toString());
    // For an ip that is not IPv4 this number means nothing, but the range test below refuses such
    // an address before any subnet comparison uses it.
    const quint32 address = ip.toIPv4Address();
    const quint32 bits = mask.toIPv4Address();
    // The PC's own address first: the most precise reason for a loopback address of the PC.
    for (const QHostAddress &own : pcAddresses) {
        if (ip.protocol() == QAbstractSocket::IPv4Protocol && own.protocol() == QAbstractSocket::IPv4Protocol &&
            own.toIPv4Address() == address)
            return tr("The IP address %1 is this PC's own address: choose another address for the device.")
                    .arg(ip.toString());
    }
    // A reported loopback or link-local address is accepted as what the device really has; for any
    // other origin only Host will do.
    const bool reported = origin == Origin::Reported;
    const Range range = rangeOf(ip);
    if (reported ? !isHostRange(range) : range != Range::Host)
        return ipRangeProblem(ip, range);
    if (address == networkOf(address, bits))
        return tr("The IP address %1 is the network address of its subnet (mask %2): choose another address.")
                .arg(ip.toString(), mask.toString());
    if (address == broadcastOf(address, bits))
        return tr("The IP address %1 is the broadcast address of its subnet (mask %2): choose another address.")
                .arg(ip.toString(), mask.toString());
    // Zero means no gateway and skips all gateway tests; a gateway that was never set also gives
    // 0.
    const quint32 router = gateway.toIPv4Address();
    if (router != 0) {
        const Range gatewayRange = rangeOf(gateway);
        if (reported ? !isHostRange(gatewayRange) : gatewayRange != Range::Host)
            return tr("The gateway %1 cannot be a device's gateway: %2 Enter the router's address, or 0.0.0.0 for "
                      "none.")
                    .arg(gateway.toString(), rangeReason(gatewayRange));
        if (networkOf(router, bits) != networkOf(address, bits))
            return tr("The gateway %1 is outside the device's subnet %2 with mask %3: enter a gateway in that "
                      "subnet, or 0.0.0.0 for none.")
                    .arg(gateway.toString(), QHostAddress(networkOf(address, bits)).toString(), mask.toString());
        if (router == address)
            return tr("The gateway %1 is the device's own address: enter the router's address, or 0.0.0.0 for none.")
                    .arg(gateway.toString());
        if (router == networkOf(address, bits))
            return tr("The gateway %1 is the network address of the device's subnet: enter the router's address, "
                      "or 0.0.0.0 for none.")
                    .arg(gateway.toString());
        if (router == broadcastOf(address, bits))
            return tr("The gateway %1 is the broadcast address of the device's subnet: enter the router's address, "
                      "or 0.0.0.0 for none.")
                    .arg(gateway.toString());
    }
    return QString();
}

// Kept on purpose: see docs/architecture.md.
bool IpParameters::parseRecord(const QString &ipText, const QString &maskText, const QString &gatewayText,
                               IpParameters *parsed)
{
    // Parsed as numbers and set in place: a device's announcement passes here,
    // and new addresses would each cost an allocation.
    quint32 ipValue = 0;
    quint32 maskValue = 0;
    quint32 gatewayValue = 0;
    if (!AddressText::parseDottedQuad(ipText, &ipValue) || !AddressText::parseDottedQuad(maskText, &maskValue) ||
        (!gatewayText.isEmpty() && !AddressText::parseDottedQuad(gatewayText, &gatewayValue)))
        return false;
    // All three texts have been parsed by now, so a bad one leaves parsed as it was. parsed must
    // not be null, and a caller that needs plausible values has to call check itself.
    parsed->ip.setAddress(ipValue);
    parsed->mask.setAddress(maskValue);
    parsed->gateway.setAddress(gatewayValue);
    return true;
}
