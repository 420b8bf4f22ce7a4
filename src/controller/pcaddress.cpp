/*
 * Finds an IPv4 address the PC can take beside a device, working on host-order 32-bit integers so
 * that masks and ranges are plain arithmetic. The device's address and mask are validated first,
 * then the subnet is narrowed, a preferred candidate is formed from the address text, and the
 * subnet is walked from there until a free host turns up. No state is kept between calls.
 */
#include "pcaddress.h"

#include "addresstext.h"

#include <QHostAddress>

namespace {

bool parse(const QString &text, quint32 *value)
{
    if (!AddressText::parseDottedQuad(text))
        return false;
    *value = QHostAddress(text).toIPv4Address();
    return true;
}

quint32 maskOf(int prefixLength)
{
    // Shifting a 32-bit value by 32 is undefined in C++, so length 0 needs its own case.
    return prefixLength == 0 ? 0 : ~quint32(0) << (32 - prefixLength);
}

// Not loopback (127/8), "this network" (0/8), multicast or reserved (224/3).
bool isUnicastHost(quint32 address)
{
    const quint32 first = address >> 24;
    return first != 0 && first != 127 && first < 224;
}

QString text(quint32 address)
{
    return QHostAddress(address).toString();
}

} // namespace

int PcAddress::prefixLength(const QString &mask)
{
    if (mask.isEmpty())
        return widestPrefixLength;
    quint32 bits = 0;
    if (!parse(mask, &bits))
        return -1;
    const quint32 hostBits = ~bits;
    if ((hostBits & (hostBits + 1)) != 0)
        return -1;
    int length = 0;
    for (quint32 rest = bits; rest != 0; rest <<= 1)
        ++length;
    return length;
}

PcAddress::Choice PcAddress::choose(const QString &deviceIp, const QString &deviceMask, const QList<quint32> &inUse)
{
    Choice choice;
    quint32 device = 0;
    const int devicePrefix = prefixLength(deviceMask);
    if (!parse(deviceIp, &device) || !isUnicastHost(device) || devicePrefix < 1)
        return choice;
    const quint32 deviceNetwork = device & maskOf(devicePrefix);
    const quint32 deviceBroadcast = deviceNetwork | ~maskOf(devicePrefix);
    if (devicePrefix <= 30 && (device == deviceNetwork || device == deviceBroadcast))
        return choice;

    const int prefix = qMax(devicePrefix, widestPrefixLength);
    const quint32 network = device & maskOf(prefix);
    const quint32 broadcast = network | ~maskOf(prefix);
    choice.verdict = Choice::NoFreeAddress;
    if (prefix > 30)
        return choice;
    auto isFreeHost = [&](quint32 candidate) {
        return candidate > network && candidate < broadcast && candidate != device && !inUse.contains(candidate);
    };

    const QString ruleText =
            deviceIp.left(deviceIp.size() - 1) + QLatin1Char(deviceIp.endsWith(QLatin1Char('7')) ? '9' : '7');
    quint32 rule = 0;
    const bool ruleInSubnet = parse(ruleText, &rule) && (rule & maskOf(prefix)) == network;
    quint32 candidate = ruleInSubnet ? rule : device + 1;
    const quint32 size = broadcast - network + 1;
    // As many steps as the subnet has addresses, so with the wrap each is tried once and a full
    // subnet ends the loop.
    for (quint32 step = 0; step < size; ++step, ++candidate) {
        if (candidate > broadcast)
            candidate = network;
        if (isFreeHost(candidate)) {
            choice.verdict = Choice::Chosen;
            choice.address = text(candidate);
            choice.mask = text(maskOf(prefix));
            return choice;
        }
    }
    return choice;
}
