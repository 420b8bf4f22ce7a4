/*
 * Looks up the PC's interfaces through Qt and its neighbour entries through NeighbourTable, taking
 * a fresh snapshot on each call. A caller usually turns a human-readable name into an index with
 * getInterfaceIndex and passes that index to the other queries. An index that no longer exists
 * gives an invalid interface, which each query turns into its own fallback answer.
 */
#include "netconfig.h"
#include "adapteridentity.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <algorithm>

NetConfig::NetConfig(QObject *parent)
    : QObject(parent)
{ }

QStringList NetConfig::getInterfaceList()
{
    interfaceNames.clear();
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &netInterface : interfaces)
        interfaceNames.append(netInterface.humanReadableName());
    return interfaceNames;
}

int NetConfig::getInterfaceIndex(const QString &name)
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &netInterface : interfaces) {
        // Index 0 is skipped because it is the return value for "not found".
        if (netInterface.isValid() && netInterface.index() != 0 && netInterface.humanReadableName() == name)
            return netInterface.index();
    }
    return 0;
}

QString NetConfig::getInterfaceName(int index)
{
    const QNetworkInterface netInterface = QNetworkInterface::interfaceFromIndex(index);
    return netInterface.isValid() ? AdapterIdentity::captureName(netInterface) : QString();
}

// On false, *entry keeps what it held, so the caller must check the result before using it.
bool NetConfig::getIpv4Entry(int index, QNetworkAddressEntry *entry)
{
    if (!entry)
        return false;
    const QNetworkInterface netInterface = QNetworkInterface::interfaceFromIndex(index);
    if (!netInterface.isValid())
        return false;
    const QList<QNetworkAddressEntry> entries = netInterface.addressEntries();
    for (const QNetworkAddressEntry &candidate : entries) {
        if (candidate.ip().protocol() == QAbstractSocket::IPv4Protocol) {
            *entry = candidate;
            return true;
        }
    }
    return false;
}

bool NetConfig::isInInterfaceSubnet(int index, const QString &address)
{
    const QList<QNetworkAddressEntry> entries = ipv4Entries(index);
    // An unknown index also ends here, since an invalid interface has no entries: with nothing to
    // compare against, the address is not reported as foreign.
    if (entries.isEmpty())
        return true;
    // An unparsed address, or an entry without a prefix length (-1), lies in no subnet.
    const QHostAddress host(address);
    return std::any_of(entries.cbegin(), entries.cend(), [&host](const QNetworkAddressEntry &entry) {
        return host.isInSubnet(entry.ip(), entry.prefixLength());
    });
}

QList<QNetworkAddressEntry> NetConfig::ipv4Entries(int index)
{
    QList<QNetworkAddressEntry> found;
    const QList<QNetworkAddressEntry> entries = QNetworkInterface::interfaceFromIndex(index).addressEntries();
    for (const QNetworkAddressEntry &entry : entries) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
            found.append(entry);
    }
    return found;
}

QString NetConfig::neighbourMac(int index, const QString &address)
{
    const QHostAddress host(address);
    const QList<NeighbourTable::Neighbour> neighbours = NeighbourTable::read();
    for (const NeighbourTable::Neighbour &neighbour : neighbours) {
        // The index must match too, as the same IP address can appear behind two interfaces with
        // different MACs.
        if (neighbour.interfaceIndex == index && neighbour.address == host)
            return neighbour.mac;
    }
    return QString();
}

bool NetConfig::forgetNeighbour(int index, const QString &address)
{
    // Zero means no interface, and a negative index would turn into a huge number in the unsigned
    // cast inside NeighbourTable::forget.
    return index > 0 && NeighbourTable::forget(index, QHostAddress(address));
}

QList<QHostAddress> NetConfig::neighbourAddresses(int index)
{
    QList<QHostAddress> found;
    const QList<NeighbourTable::Neighbour> neighbours = NeighbourTable::read();
    for (const NeighbourTable::Neighbour &neighbour : neighbours) {
        if (neighbour.interfaceIndex == index)
            found.append(neighbour.address);
    }
    return found;
}

NeighbourTable::AddressState NetConfig::addressState(int index, const QString &address)
{
    const QHostAddress host(address);
    const QList<QNetworkAddressEntry> entries = ipv4Entries(index);
    // Off Windows this flag alone decides between Usable and Absent; on Windows it is ignored in
    // favour of the system's own state.
    const bool present = std::any_of(entries.cbegin(), entries.cend(),
                                     [&host](const QNetworkAddressEntry &entry) { return entry.ip() == host; });
    return NeighbourTable::addressState(index, host, present);
}

bool NetConfig::hasLink(int index)
{
    const QNetworkInterface netInterface = QNetworkInterface::interfaceFromIndex(index);
    // An interface that cannot be found counts as linked, so that false is kept for a link known
    // to be down.
    if (!netInterface.isValid())
        return true;
    // Windows reports its operational state as both flags, Linux the carrier as running.
    const QNetworkInterface::InterfaceFlags flags = netInterface.flags();
    // Both flags are needed: on Linux an enabled interface with its cable pulled is still up but
    // no longer running.
    return flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
}

bool NetConfig::pcHasAddress(const QString &address)
{
    // Parsed addresses are compared, not their text, and the interface holding the address does
    // not matter.
    return QNetworkInterface::allAddresses().contains(QHostAddress(address));
}
