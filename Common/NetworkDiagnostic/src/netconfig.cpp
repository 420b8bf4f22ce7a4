#include "netconfig.h"
#include "adapteridentity.h"

#include <QHostAddress>
#include <QNetworkInterface>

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
    QNetworkAddressEntry entry;
    if (!getIpv4Entry(index, &entry))
        return true;
    // An unparsed address, or an entry without a prefix length (-1), lies in no subnet.
    return QHostAddress(address).isInSubnet(entry.ip(), entry.prefixLength());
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
    // Not read yet: no neighbour entry is known.
    Q_UNUSED(index)
    Q_UNUSED(address)
    return QString();
}
