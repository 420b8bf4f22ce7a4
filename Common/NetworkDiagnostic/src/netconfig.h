#ifndef NETCONFIG_H
#define NETCONFIG_H

#include "neighbourtable.h"

#include <QNetworkAddressEntry>
#include <QObject>
#include <QStringList>

// Answers questions about the PC's own network interfaces. Every call queries
// the platform again; nothing is cached.
class NetConfig : public QObject
{
    Q_OBJECT

public:
    explicit NetConfig(QObject *parent = nullptr);

    // Human-readable names of all interfaces, in platform order.
    QStringList getInterfaceList();
    // Index of the first valid interface with that human-readable name, 0 if none.
    int getInterfaceIndex(const QString &name);
    // Name by which the capture program knows the interface with that index
    // (on Windows the adapter GUID, elsewhere the system name); empty if none.
    QString getInterfaceName(int index);
    // Copies the interface's first IPv4 entry; false if it has none.
    bool getIpv4Entry(int index, QNetworkAddressEntry *entry);
    // True when address lies in the subnet of any IPv4 entry of the interface
    // (an address the technician added by hand counts), or when the interface
    // has no IPv4 entry at all.
    bool isInInterfaceSubnet(int index, const QString &address);
    // Every IPv4 entry of the interface, in platform order.
    QList<QNetworkAddressEntry> ipv4Entries(int index);
    // The MAC text (six lower-case hexadecimal pairs joined by ":") that the PC's
    // neighbour (ARP) table holds for the IPv4 address on the interface; empty
    // when it holds none.
    QString neighbourMac(int index, const QString &address);
    // Drops the neighbour entry for the address on the interface (see
    // NeighbourTable::forget); false when there was none or it stays.
    bool forgetNeighbour(int index, const QString &address);
    // The addresses that the neighbour table shows in use on the interface.
    QList<QHostAddress> neighbourAddresses(int index);
    // Where an address the interface has just taken stands (see NeighbourTable).
    NeighbourTable::AddressState addressState(int index, const QString &address);
    // False when the interface is known to have no link (no cable, or switched
    // off), so that no frame can reach it; true when it has one or is unknown.
    bool hasLink(int index);
    // Whether any interface of the PC holds the address.
    static bool pcHasAddress(const QString &address);

private:
    QStringList interfaceNames;
};

#endif // NETCONFIG_H
