#ifndef PCADDRESS_H
#define PCADDRESS_H

#include <QList>
#include <QString>

// The address the PC takes in a device's subnet, decided on plain data.
namespace PcAddress {

// Never wider than this: a device can never pull more than one such subnet
// onto the segment, whatever mask it reports.
constexpr int widestPrefixLength = 24;

struct Choice
{
    enum Verdict {
        Chosen,
        InvalidDevice, // the device's address or mask is no host address and mask
        NoFreeAddress // every host address of the subnet is taken
    };
    Verdict verdict = InvalidDevice;
    QString address;
    QString mask;
};

// The prefix length of a dotted mask whose ones run contiguously from the
// left; -1 for anything else. An empty mask (not known) counts as the widest.
int prefixLength(const QString &mask);

// A host address of the device's subnet (its mask, narrowed to /24 at most)
// that is neither the device's nor in inUse: the device's address with its
// last digit replaced (by 9 after a 7, else by 7) where that is one, otherwise
// the next free one after it (after the device's own when the rule gives no
// host address of the subnet), wrapping round within the subnet.
Choice choose(const QString &deviceIp, const QString &deviceMask, const QList<quint32> &inUse);

} // namespace PcAddress

#endif // PCADDRESS_H
