#ifndef NEIGHBOURTABLE_H
#define NEIGHBOURTABLE_H

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

// The platform's own IPv4 tables that Qt does not show: the neighbour (ARP)
// table and the state of an address the PC has just taken. The one place that
// speaks to the platform (Linux: /proc/net/arp; Windows: the IP Helper API, in
// win32/neighbourtable.cpp); the decisions on what it gives are plain
// functions, tested everywhere.
namespace NeighbourTable {

// One resolved entry: the address answered from this MAC on that interface.
struct Neighbour
{
    int interfaceIndex = 0;
    QString interfaceName; // Linux only; empty on Windows
    QHostAddress address;
    QString mac; // six lower-case hexadecimal pairs joined by ":"
};

// The resolved entries of the PC's neighbour table, for every interface.
QList<Neighbour> read();

// The entries of /proc/net/arp that hold a MAC (complete or permanent), with
// their interface's name; the index is left 0.
QList<Neighbour> parseProcNetArp(const QByteArray &text);

// Drops the entry for the address on the interface, so that the next traffic
// to it resolves it afresh: an entry from an earlier exchange vouches for a
// device that may have gone since. False when there was none, or the PC does
// not let this process change the table (it needs the administrator's rights).
bool forget(int interfaceIndex, const QHostAddress &address);

// Six lower-case hexadecimal pairs joined by ":"; empty unless length is 6.
QString macText(const unsigned char *bytes, int length);

// Where an address the PC has just taken stands.
enum class AddressState {
    Absent, // not an address of the interface
    Tentative, // still being checked for duplicates on the segment
    Usable,
    Duplicate // another device on the segment answers it
};

// Windows reports duplicate address detection for each address; Linux has
// none for IPv4, so there an address of the interface is usable at once.
// present: whether the interface lists the address (Qt's own view).
AddressState addressState(int interfaceIndex, const QHostAddress &address, bool present);

} // namespace NeighbourTable

#endif // NEIGHBOURTABLE_H
