// NetConfig against this machine's interfaces, and inside a network namespace
// whose interfaces the test sets up itself: a veth end with an IPv4 /24 (and a
// second address added by hand), one with none, one with an IPv4 /30, one with
// an IPv6 address only, and one whose peer lives in a second namespace with a
// known MAC, to fill the neighbour table.
#include "netconfig.h"
#include "testnetwork.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <net/if.h>
#endif

// Column values travel through Qt's metatype system, so this lets addressState_data() store the
// enum in a column and addressState() fetch it again. It has to stand at file scope, ahead of
// both.
Q_DECLARE_METATYPE(NeighbourTable::AddressState)

namespace {

// Switches the program between its two roles. namespaceInterfaces() sets it only in the
// environment of the process it starts, and main() tests only whether it is set, so the value does
// not matter.
const char *const childVariable = "MIRALTO_NETCONFIG_NAMESPACE_CHILD";
// Serves twice: the parent process gives it to mshPeer, and the child process expects it back from
// the neighbour table.
const QString peerMac = QStringLiteral("00:11:22:33:44:66");

// Takes the first interface with the loopback flag. Without one the result is invalid, with index
// 0 and an empty name, so tests that build on it check isValid() where a pass could otherwise mean
// nothing.
QNetworkInterface loopbackInterface()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &candidate : interfaces) {
        if (candidate.flags().testFlag(QNetworkInterface::IsLoopBack))
            return candidate;
    }
    return QNetworkInterface();
}

#ifdef Q_OS_LINUX
// The kernel's own index of an interface, independent of Qt's enumeration.
int kernelIndex(const char *name)
{
    // The lookup happens in the network namespace of the calling process, so the msh names resolve
    // only in the child. An unknown name gives 0, the same value NetConfig uses for "not found".
    return static_cast<int>(if_nametoindex(name));
}
#endif

} // namespace

// The host's own interfaces: only read, never changed.
class TestNetConfig : public QObject
{
    Q_OBJECT

private slots:
    void listHasEveryInterfaceInPlatformOrder();
    void indexAndNameOfEveryInterface();
    void unknownNamesGiveIndexZero_data();
    void unknownNamesGiveIndexZero();
    void indexZeroHasNoName();
    void ipv4EntryOfLoopback();
    void ipv4EntryRefusesNullAndUnknown();
    void loopbackSubnet_data();
    void loopbackSubnet();
    void procNetArp_data();
    void procNetArp();
    void namespaceInterfaces();
};

void TestNetConfig::listHasEveryInterfaceInPlatformOrder()
{
    NetConfig netConfig;
    QStringList expected;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &netInterface : interfaces)
        expected << netInterface.humanReadableName();
    QVERIFY(!expected.isEmpty());
    QCOMPARE(netConfig.getInterfaceList(), expected);
    // Asking again gives the same list, not a longer one.
    QCOMPARE(netConfig.getInterfaceList(), expected);
}

// The two directions use different names: the index is looked up by the human-readable name, but
// getInterfaceName() returns the system name. They are equal on Linux and can differ on Windows,
// so this is not a plain round trip.
void TestNetConfig::indexAndNameOfEveryInterface()
{
    NetConfig netConfig;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &netInterface : interfaces) {
        const int index = netConfig.getInterfaceIndex(netInterface.humanReadableName());
        QCOMPARE(index, netInterface.index());
        // QNetworkInterface reports 0 when it does not know an index, and getInterfaceIndex()
        // returns 0 for an unknown name. Without this check two failures would compare as equal.
        QVERIFY(index != 0);
        QCOMPARE(netConfig.getInterfaceName(index), netInterface.name());
    }
}

// The last three rows are near misses derived from a real name, so only an exact match may
// succeed. With a loopback called "lo" they ask for "LO", "l" and "lo " with a trailing blank.
void TestNetConfig::unknownNamesGiveIndexZero_data()
{
    const QString loopback = loopbackInterface().humanReadableName();
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("no such interface") << QStringLiteral("no-such-interface-0");
    QTest::newRow("other letter case") << loopback.toUpper();
    QTest::newRow("beginning only") << loopback.left(1);
    QTest::newRow("trailing blank") << loopback + QLatin1Char(' ');
}

void TestNetConfig::unknownNamesGiveIndexZero()
{
    QFETCH(QString, name);
    // If no loopback were found, the derived rows would shrink to empty or blank strings and pass
    // without testing a near miss.
    QVERIFY(loopbackInterface().isValid());
    QCOMPARE(NetConfig().getInterfaceIndex(name), 0);
}

void TestNetConfig::indexZeroHasNoName()
{
    NetConfig netConfig;
    QVERIFY(netConfig.getInterfaceName(0).isEmpty());
    // 999999 stands for a non-zero index that no interface is expected to have, here and in the
    // tests below.
    QVERIFY(netConfig.getInterfaceName(999999).isEmpty());
}

void TestNetConfig::ipv4EntryOfLoopback()
{
    const QNetworkInterface loopback = loopbackInterface();
    QVERIFY(loopback.isValid());
    QNetworkAddressEntry entry;
    QVERIFY(NetConfig().getIpv4Entry(loopback.index(), &entry));
    QCOMPARE(entry.ip(), QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(entry.prefixLength(), 8);
}

void TestNetConfig::ipv4EntryRefusesNullAndUnknown()
{
    NetConfig netConfig;
    // The index is a real one that does have an IPv4 address, so the null pointer is the only
    // possible reason for the refusal.
    QVERIFY(!netConfig.getIpv4Entry(loopbackInterface().index(), nullptr));
    QNetworkAddressEntry entry;
    // The entry is filled beforehand to show that a failed call leaves the caller's data as it
    // was, rather than clearing it.
    entry.setIp(QHostAddress(QStringLiteral("10.1.2.3")));
    QVERIFY(!netConfig.getIpv4Entry(0, &entry));
    QVERIFY(!netConfig.getIpv4Entry(999999, &entry));
    QCOMPARE(entry.ip(), QHostAddress(QStringLiteral("10.1.2.3")));
}

void TestNetConfig::loopbackSubnet_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("inSubnet");
    QTest::newRow("same address") << "127.0.0.1" << true;
    QTest::newRow("elsewhere in 127/8") << "127.5.6.7" << true;
    QTest::newRow("outside") << "10.1.2.3" << false;
    QTest::newRow("not an address") << "127.0.0.x" << false;
    QTest::newRow("empty") << "" << false;
}

void TestNetConfig::loopbackSubnet()
{
    QFETCH(QString, address);
    QFETCH(bool, inSubnet);
    QCOMPARE(NetConfig().isInInterfaceSubnet(loopbackInterface().index(), address), inSubnet);
}

void TestNetConfig::procNetArp_data()
{
    const QByteArray header = "IP address       HW type     Flags       HW address            Mask     Device\n";
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("entries");
    // Flag bit 0x2 marks a resolved entry. This row has it, 0x6 in the next row is 0x2 plus the
    // permanent bit 0x4, and 0x0 in the row after that lacks it, so that line is dropped.
    QTest::newRow("complete") << header +
                    "192.168.5.2      0x1         0x2         00:11:22:33:44:66     *        veth0\n"
                              << QStringList {"veth0 192.168.5.2 00:11:22:33:44:66"};
    // Single blanks instead of padded columns show that fields are split at white space, not at
    // fixed positions. The MAC comes out in lower case, which lets callers compare it as plain
    // text.
    QTest::newRow("permanent, upper case") << header + "10.0.0.1 0x1 0x6 AA:BB:CC:DD:EE:FF * eth0.100\n"
                                           << QStringList {"eth0.100 10.0.0.1 aa:bb:cc:dd:ee:ff"};
    QTest::newRow("incomplete: no MAC yet")
            << header + "192.168.5.3      0x1         0x0         00:00:00:00:00:00     *        veth0\n"
            << QStringList();
    QTest::newRow("header only") << header << QStringList();
    QTest::newRow("empty") << QByteArray() << QStringList();
    // The parser drops the first line without looking at it, so even a well-formed entry is lost
    // there.
    QTest::newRow("first line is the header, not an entry")
            << QByteArray("192.168.5.2 0x1 0x2 00:11:22:33:44:66 * veth0\n") << QStringList();
    // Each bad line spoils one field: octet 300, flags that are not hexadecimal, a MAC of five
    // octets, a MAC with the digit "g", and a missing device name. The good line comes last to
    // show that parsing goes on after each of them.
    QTest::newRow("broken fields skipped, the rest kept")
            << header + "192.168.5.300 0x1 0x2 00:11:22:33:44:66 * veth0\n" +
                    "192.168.5.4 0x1 0xZ 00:11:22:33:44:66 * veth0\n" + "192.168.5.5 0x1 0x2 00:11:22:33:44 * veth0\n" +
                    "192.168.5.6 0x1 0x2 00:11:22:33:44:6g * veth0\n" + "192.168.5.7 0x1 0x2 00:11:22:33:44:66 *\n" +
                    "192.168.5.8 0x1 0x2 00:11:22:33:44:68 * veth1\n"
            << QStringList {"veth1 192.168.5.8 00:11:22:33:44:68"};
}

void TestNetConfig::procNetArp()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, entries);
    QStringList parsed;
    const QList<NeighbourTable::Neighbour> neighbours = NeighbourTable::parseProcNetArp(text);
    for (const NeighbourTable::Neighbour &neighbour : neighbours) {
        // The text holds only device names, so the parser leaves the index at 0.
        QCOMPARE(neighbour.interfaceIndex, 0);
        parsed << neighbour.interfaceName + ' ' + neighbour.address.toString() + ' ' + neighbour.mac;
    }
    QCOMPARE(parsed, entries);
}

// Runs TestNetConfigNamespace below in a namespace of its own and removes the
// namespace (with its interfaces) whatever the outcome.
void TestNetConfig::namespaceInterfaces()
{
#ifndef Q_OS_LINUX
    QSKIP("Network namespaces exist on Linux only");
#else
    const QString whyNot = TestNetwork::whyNoNamespaces();
    if (!whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));

    // The process id keeps the namespace names of simultaneous test runs apart.
    const QString ns = QStringLiteral("msh-netconfig-%1").arg(QCoreApplication::applicationPid());
    const QString peerNs = QStringLiteral("msh-netpeer-%1").arg(QCoreApplication::applicationPid());
    auto ip = [&ns](const QString &arguments) { return TestNetwork::ipIn(ns, arguments); };
    // A failed QVERIFY leaves this function at once, so there is no teardown step at the end;
    // removal is left to this object going out of scope.
    TestNetwork network;
    QVERIFY(network.addNamespace(ns));
    QVERIFY(network.addNamespace(peerNs));

    QVERIFY(ip(QStringLiteral("link add mshV4 type veth peer name mshBare")));
    QVERIFY(ip(QStringLiteral("link add mshV30 type veth peer name mshV6")));
    // Both ends of each pair are brought up, since a veth end has no carrier while its peer is
    // down.
    for (const char *name : {"mshV4", "mshBare", "mshV30", "mshV6"})
        QVERIFY(ip(QStringLiteral("link set %1 up").arg(QLatin1String(name))));
    QVERIFY(ip(QStringLiteral("addr add 192.168.1.10/24 dev mshV4")));
    // With nodad the kernel skips duplicate address detection, so the address is usable at once
    // instead of staying tentative for a while.
    QVERIFY(ip(QStringLiteral("addr add 2001:db8::5/64 dev mshV4 nodad")));
    QVERIFY(ip(QStringLiteral("addr add 192.168.1.10/30 dev mshV30")));
    QVERIFY(ip(QStringLiteral("addr add 2001:db8:1::5/64 dev mshV6 nodad")));
    // A second address that a technician added by hand.
    QVERIFY(ip(QStringLiteral("addr add 10.9.0.1/24 dev mshV4")));
    // A neighbour with a known MAC, behind its own namespace.
    QVERIFY(ip(QStringLiteral("link add mshNb type veth peer name mshPeer netns %1").arg(peerNs)));
    // mshPeer was created directly in the second namespace, so it must be configured there. The
    // MAC is set before the link comes up, so the peer answers address resolution with it from the
    // start.
    QVERIFY(TestNetwork::ipIn(peerNs, QStringLiteral("link set mshPeer address %1").arg(peerMac)));
    QVERIFY(TestNetwork::ipIn(peerNs, QStringLiteral("addr add 192.168.5.2/24 dev mshPeer")));
    QVERIFY(TestNetwork::ipIn(peerNs, QStringLiteral("link set mshPeer up")));
    QVERIFY(ip(QStringLiteral("addr add 192.168.5.1/24 dev mshNb")));
    QVERIFY(ip(QStringLiteral("link set mshNb up")));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(childVariable), QStringLiteral("1"));
    QByteArray output;
    QVERIFY2(TestNetwork::runInside(ns, {}, environment, 30000, &output) == 0, output.constData());
    // An exit code of 0 alone would not prove that tests ran, so the summary line is required too.
    // The blank before the 0 matters: "10 failed" contains "0 failed" but not " 0 failed".
    QVERIFY2(output.contains("Totals:") && output.contains(" 0 failed"), output.constData());
#endif
}

#ifdef Q_OS_LINUX
// Inside the namespace: the interfaces are exactly those the parent created.
class TestNetConfigNamespace : public QObject
{
    Q_OBJECT

private slots:
    void listsOnlyTheNamespaceInterfaces();
    void indexesMatchTheKernel();
    void ipv4EntryOfEachInterface_data();
    void ipv4EntryOfEachInterface();
    void interfaceWithoutIpv4LeavesEntryAlone();
    void subnet_data();
    void subnet();
    // Qt Test runs slots in the order of their declaration. This one expects the peer to be
    // unresolved at its start, so it must stay ahead of forgottenNeighbourIsResolvedAgain(), which
    // leaves the entry in the table.
    void neighbourOfTheInterface();
    void forgottenNeighbourIsResolvedAgain();
    void addressState_data();
    void addressState();
};

void TestNetConfigNamespace::listsOnlyTheNamespaceInterfaces()
{
    QStringList names = NetConfig().getInterfaceList();
    // Sorted because only the set of names matters here, not the kernel's order. lo comes with
    // every new namespace, and mshPeer is absent because it lives in the other one.
    std::sort(names.begin(), names.end());
    QCOMPARE(names, QStringList({"lo", "mshBare", "mshNb", "mshV30", "mshV4", "mshV6"}));
}

void TestNetConfigNamespace::indexesMatchTheKernel()
{
    NetConfig netConfig;
    for (const char *name : {"mshV4", "mshBare", "mshV30", "mshV6"}) {
        const int index = netConfig.getInterfaceIndex(QLatin1String(name));
        QCOMPARE(index, kernelIndex(name));
        QCOMPARE(netConfig.getInterfaceName(index), QLatin1String(name));
    }
    QCOMPARE(netConfig.getInterfaceIndex(QStringLiteral("MSHV4")), 0);
    // "mshV" is the common beginning of three existing names, so a prefix match would find
    // something here.
    QCOMPARE(netConfig.getInterfaceIndex(QStringLiteral("mshV")), 0);
}

void TestNetConfigNamespace::ipv4EntryOfEachInterface_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("prefixLength");
    QTest::newRow("/24 beside an IPv6 address") << "mshV4"
                                                << "192.168.1.10" << 24;
    QTest::newRow("/30") << "mshV30"
                         << "192.168.1.10" << 30;
}

void TestNetConfigNamespace::ipv4EntryOfEachInterface()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(int, prefixLength);
    NetConfig netConfig;
    QNetworkAddressEntry entry;
    QVERIFY(netConfig.getIpv4Entry(kernelIndex(name.toLatin1().constData()), &entry));
    QCOMPARE(entry.ip(), QHostAddress(address));
    QCOMPARE(entry.prefixLength(), prefixLength);
}

void TestNetConfigNamespace::interfaceWithoutIpv4LeavesEntryAlone()
{
    NetConfig netConfig;
    // Both interfaces exist and are up, so the refusal comes from the missing IPv4 address and not
    // from an unknown index. An IPv6 address does not count as a substitute.
    for (const char *name : {"mshBare", "mshV6"}) {
        QNetworkAddressEntry entry;
        entry.setIp(QHostAddress(QStringLiteral("10.1.2.3")));
        QVERIFY(!netConfig.getIpv4Entry(kernelIndex(name), &entry));
        QCOMPARE(entry.ip(), QHostAddress(QStringLiteral("10.1.2.3")));
    }
}

void TestNetConfigNamespace::subnet_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("inSubnet");
    QTest::newRow("/24, same subnet") << "mshV4"
                                      << "192.168.1.77" << true;
    QTest::newRow("/24, other subnet") << "mshV4"
                                       << "192.168.2.77" << false;
    QTest::newRow("second address, added by hand") << "mshV4"
                                                   << "10.9.0.77" << true;
    QTest::newRow("/30, outside the four addresses") << "mshV30"
                                                     << "192.168.1.77" << false;
    QTest::newRow("/30, inside") << "mshV30"
                                 << "192.168.1.9" << true;
    QTest::newRow("IPv6 text against IPv4 subnet") << "mshV4"
                                                   << "2001:db8::7" << false;
    QTest::newRow("unparsable") << "mshV4"
                                << "192.168.1" << false;
    // With no IPv4 subnet to compare against, the answer is true, not false. The same holds for an
    // interface with only IPv6 and for an unknown index in the next two rows.
    QTest::newRow("no IPv4 address at all") << "mshBare"
                                            << "10.9.9.9" << true;
    QTest::newRow("IPv6 address only") << "mshV6"
                                       << "10.9.9.9" << true;
    QTest::newRow("no such interface") << ""
                                       << "10.9.9.9" << true;
}

void TestNetConfigNamespace::subnet()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(bool, inSubnet);
    // The empty name stands for a missing interface. It is mapped to 999999 because kernelIndex()
    // would turn it into 0, and the row is meant to ask for a non-zero index that is not in use.
    const int index = name.isEmpty() ? 999999 : kernelIndex(name.toLatin1().constData());
    QCOMPARE(NetConfig().isInInterfaceSubnet(index, address), inSubnet);
}

// A datagram to the peer makes the kernel resolve it: the entry it keeps names
// the peer's MAC on that interface only.
void TestNetConfigNamespace::neighbourOfTheInterface()
{
    NetConfig netConfig;
    const int index = kernelIndex("mshNb");
    const QString peer = QStringLiteral("192.168.5.2");
    // The table must not know the peer yet, otherwise the match below would not show that the
    // datagram caused the entry.
    QCOMPARE(netConfig.neighbourMac(index, peer), QString());
    QUdpSocket socket;
    // Nothing has to listen on the port: sending alone makes the kernel ask for the peer's MAC.
    // The call returns before the answer arrives, so the next line polls instead of comparing
    // once.
    QCOMPARE(socket.writeDatagram("?", QHostAddress(peer), 9), qint64(1));
    QTRY_COMPARE(netConfig.neighbourMac(index, peer), peerMac);
    QVERIFY(netConfig.neighbourAddresses(index).contains(QHostAddress(peer)));
    QCOMPARE(netConfig.neighbourMac(kernelIndex("mshV4"), peer), QString());
    QVERIFY(netConfig.neighbourAddresses(kernelIndex("mshV4")).isEmpty());
    // This address lies in the interface's subnet but was never contacted, so belonging to the
    // subnet is not enough for an answer.
    QCOMPARE(netConfig.neighbourMac(index, QStringLiteral("192.168.5.3")), QString());
    QCOMPARE(netConfig.neighbourMac(index, QStringLiteral("not an address")), QString());
}

// A dropped entry is gone from the table until the next traffic resolves the
// peer again; only an entry the interface holds can be dropped.
void TestNetConfigNamespace::forgottenNeighbourIsResolvedAgain()
{
    NetConfig netConfig;
    const int index = kernelIndex("mshNb");
    const QString peer = QStringLiteral("192.168.5.2");
    QUdpSocket socket;
    // Sends first so that the entry exists whether or not an earlier test already resolved the
    // peer.
    QCOMPARE(socket.writeDatagram("?", QHostAddress(peer), 9), qint64(1));
    QTRY_COMPARE(netConfig.neighbourMac(index, peer), peerMac);

    QVERIFY(!netConfig.forgetNeighbour(kernelIndex("mshV4"), peer));
    QVERIFY(!netConfig.forgetNeighbour(0, peer));
    // The two refused calls, one for the wrong interface and one for index 0, must not have
    // removed the entry as a side effect.
    QCOMPARE(netConfig.neighbourMac(index, peer), peerMac);
    QVERIFY(netConfig.forgetNeighbour(index, peer));
    // Compared once, without retrying: the entry has to be gone when forgetNeighbour() returns,
    // and no datagram is sent in between that would bring it back.
    QCOMPARE(netConfig.neighbourMac(index, peer), QString());

    QCOMPARE(socket.writeDatagram("?", QHostAddress(peer), 9), qint64(1));
    QTRY_COMPARE(netConfig.neighbourMac(index, peer), peerMac);
}

void TestNetConfigNamespace::addressState_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<NeighbourTable::AddressState>("state");
    QTest::newRow("first address") << "mshV4"
                                   << "192.168.1.10" << NeighbourTable::AddressState::Usable;
    QTest::newRow("added by hand") << "mshV4"
                                   << "10.9.0.1" << NeighbourTable::AddressState::Usable;
    QTest::newRow("another interface's") << "mshV30"
                                         << "10.9.0.1" << NeighbourTable::AddressState::Absent;
    QTest::newRow("nobody's") << "mshV4"
                              << "10.9.0.2" << NeighbourTable::AddressState::Absent;
}

void TestNetConfigNamespace::addressState()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(NeighbourTable::AddressState, state);
    QCOMPARE(NetConfig().addressState(kernelIndex(name.toLatin1().constData()), address), state);
    QCOMPARE(NetConfig::pcHasAddress(address), address != "10.9.0.2");
}
#endif

// Runs one of two test classes per process. The result of qExec() becomes the exit code, which is
// non-zero when tests fail, and namespaceInterfaces() relies on that to judge its child process.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
#ifdef Q_OS_LINUX
    // The child must not fall through to TestNetConfig: it would run namespaceInterfaces() again
    // and try to set up namespaces from within one.
    if (qEnvironmentVariableIsSet(childVariable)) {
        TestNetConfigNamespace inNamespace;
        return QTest::qExec(&inNamespace, argc, argv);
    }
#endif
    TestNetConfig onHost;
    return QTest::qExec(&onHost, argc, argv);
}

#include "tst_netconfig.moc"
