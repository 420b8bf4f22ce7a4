/*
 * Reads the system's IPv4 neighbour table, drops single entries from it and reports how an address
 * stands, with one set of bodies for Windows and one for other systems. Off Windows, read() passes
 * the kernel's text table through parseProcNetArp and then fills in the interface indexes; on
 * Windows the rows arrive as numbers and macText turns their bytes into text. Both paths yield the
 * same MAC form, so callers can compare entries without knowing the platform.
 */
#include "neighbourtable.h"

#ifdef Q_OS_WIN
#include "win32/neighbourtable.h"
#else
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#endif

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <array>

namespace {

// Flags of a /proc/net/arp entry (linux/if_arp.h): the entry holds a MAC.
const unsigned completeFlag = 0x2;

} // namespace

QString NeighbourTable::macText(const unsigned char *bytes, int length)
{
    if (length != 6)
        return QString();
    QStringList pairs;
    // Width 2 with a "0" fill keeps the leading zero: byte 0x0a gives "0a", not "a".
    for (int i = 0; i < length; ++i)
        pairs << QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0'));
    return pairs.join(QLatin1Char(':'));
}

// Lines of "IP address  HW type  Flags  HW address  Mask  Device", after a header line.
QList<NeighbourTable::Neighbour> NeighbourTable::parseProcNetArp(const QByteArray &text)
{
    QList<Neighbour> found;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        // The columns are padded with runs of spaces; simplified() reduces each run to one, so a
        // full row splits into exactly six fields. The empty piece after the last newline gives
        // one field and is skipped.
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() != 6)
            continue;
        bool flagsRead = false;
        // Base 16 accepts the "0x" prefix. Flags 0x2 and 0x6 both contain completeFlag and pass;
        // 0x0, an unanswered request, does not.
        const unsigned flags = fields.at(2).toUInt(&flagsRead, 16);
        const QHostAddress address(QString::fromLatin1(fields.at(0)));
        static const QRegularExpression macPattern(QStringLiteral("^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$"));
        if (!flagsRead || !(flags & completeFlag) || address.protocol() != QAbstractSocket::IPv4Protocol ||
            !macPattern.match(QString::fromLatin1(fields.at(3))).hasMatch())
            continue;
        Neighbour neighbour;
        neighbour.interfaceName = QString::fromLocal8Bit(fields.at(5));
        neighbour.address = address;
        neighbour.mac = QString::fromLatin1(fields.at(3)).toLower();
        found.append(neighbour);
    }
    return found;
}

#ifdef Q_OS_WIN

QList<NeighbourTable::Neighbour> NeighbourTable::read()
{
    QList<Neighbour> found;
    for (const win32::NeighbourRow &row : win32::resolvedNeighbours()) {
        const QString mac = macText(row.mac, static_cast<int>(row.macLength));
        if (mac.isEmpty())
            continue;
        Neighbour neighbour;
        neighbour.interfaceIndex = static_cast<int>(row.interfaceIndex);
        // This QHostAddress constructor takes the number in host byte order: 0xC0A80001 is
        // 192.168.0.1.
        neighbour.address = QHostAddress(static_cast<quint32>(row.address));
        neighbour.mac = mac;
        found.append(neighbour);
    }
    return found;
}

bool NeighbourTable::forget(int interfaceIndex, const QHostAddress &address)
{
    return win32::forgetNeighbour(static_cast<unsigned long>(interfaceIndex), address.toIPv4Address());
}

NeighbourTable::AddressState NeighbourTable::addressState(int interfaceIndex, const QHostAddress &address, bool present)
{
    // The system's own duplicate check decides here, so the caller's view is not needed.
    Q_UNUSED(present)
    switch (win32::addressDadState(static_cast<unsigned long>(interfaceIndex), address.toIPv4Address())) {
    case win32::DadState::Absent:
        return AddressState::Absent;
    case win32::DadState::Usable:
        return AddressState::Usable;
    case win32::DadState::Duplicate:
        return AddressState::Duplicate;
    case win32::DadState::Tentative:
        break;
    }
    return AddressState::Tentative;
}

#else

QList<NeighbourTable::Neighbour> NeighbourTable::read()
{
    QFile table(QStringLiteral("/proc/net/arp"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    QList<Neighbour> found = parseProcNetArp(table.readAll());
    // The index can only be looked up while the interface exists; if_nametoindex gives 0 for a
    // name that has gone.
    for (Neighbour &neighbour : found)
        neighbour.interfaceIndex = static_cast<int>(if_nametoindex(neighbour.interfaceName.toLocal8Bit().constData()));
    return found;
}

bool NeighbourTable::forget(int interfaceIndex, const QHostAddress &address)
{
    std::array<char, IF_NAMESIZE> name {};
    if (!if_indextoname(static_cast<unsigned>(interfaceIndex), name.data()))
        return false;
    arpreq request {};
    sockaddr_in target {};
    target.sin_family = AF_INET;
    // toIPv4Address gives host byte order, while the kernel expects network order.
    target.sin_addr.s_addr = htonl(address.toIPv4Address());
    std::memcpy(&request.arp_pa, &target, sizeof(target));
    static_assert(sizeof(request.arp_dev) == sizeof(name), "an interface name fills arp_dev");
    std::memcpy(request.arp_dev, name.data(), sizeof(name));
    // The socket carries no traffic; it only gives ioctl a descriptor to work on. SOCK_CLOEXEC
    // keeps programs started meanwhile from inheriting it.
    const int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return false;
    // The result is stored first so that the descriptor is closed on success and failure alike.
    const bool forgotten = ::ioctl(handle, SIOCDARP, &request) == 0;
    ::close(handle);
    return forgotten;
}

NeighbourTable::AddressState NeighbourTable::addressState(int interfaceIndex, const QHostAddress &address, bool present)
{
    Q_UNUSED(interfaceIndex)
    Q_UNUSED(address)
    return present ? AddressState::Usable : AddressState::Absent;
}

#endif
