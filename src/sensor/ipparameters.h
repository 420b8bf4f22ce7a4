#ifndef IPPARAMETERS_H
#define IPPARAMETERS_H

#include <QCoreApplication>
#include <QHostAddress>
#include <QList>
#include <QString>

// The checks a device's IP address, subnet mask and gateway must pass before
// they are written to the device, taken from a device's reply or loaded from a
// device log file. Each check answers with the technician's words for what is
// wrong, or an empty text when the values are usable.
class IpParameters
{
    Q_DECLARE_TR_FUNCTIONS(IpParameters)

public:
    QHostAddress ip;
    QHostAddress mask;
    QHostAddress gateway;

    // Four decimal numbers from 0 to 255 joined by dots, without blanks, signs
    // or leading zeros (which some programs read as octal).
    static bool parseAddress(const QString &text, QHostAddress *address);
    // Ones followed by zeros, leaving room for at least two hosts (/1 to /30).
    static bool isUsableMask(const QHostAddress &mask);
    // An address a device on the segment can hold as its own and be listed,
    // read and verified at: not "this network" (0.x.x.x), loopback
    // (127.x.x.x), link-local (169.254.x.x), multicast (224-239.x.x.x),
    // reserved (240-254.x.x.x) or the broadcast 255.255.255.255.
    static bool isDeviceAddress(quint32 address);
    // Why a device cannot be given the address (empty when it can), naming the IP address field.
    static QString deviceAddressProblem(const QHostAddress &ip);

    // Whose values are checked: parameters to be given to a device (entered,
    // planned, loaded from a record) must pass every rule; parameters a device
    // reported are shown as they are, also a loopback or link-local address
    // that it should never have been given, as long as they are a host
    // address of a subnet.
    enum class Origin { Given, Reported };

    // The texts of the device window (or of a record): every field parsed and
    // checked; pcAddresses are the PC's own addresses, which the device must not take.
    static QString parse(const QString &ipText, const QString &maskText, const QString &gatewayText,
                         const QList<QHostAddress> &pcAddresses, IpParameters *parsed, Origin origin = Origin::Given);
    // A device's record, from discovery or a file: dotted quads, unchecked;
    // false when one is not. The gateway may be missing (none: 0.0.0.0).
    static bool parseRecord(const QString &ipText, const QString &maskText, const QString &gatewayText,
                            IpParameters *parsed);
    // Parsed values: a usable host address of its subnet, a usable mask and a
    // gateway in the subnet or 0.0.0.0 for none.
    QString check(const QList<QHostAddress> &pcAddresses = {}, Origin origin = Origin::Given) const;
};

#endif // IPPARAMETERS_H
