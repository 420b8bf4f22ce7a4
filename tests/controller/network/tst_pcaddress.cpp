// The PC's temporary address in a device's subnet, decided on plain data.
#include "pcaddress.h"

#include <QHostAddress>
#include <QtTest>

// Checks the address and mask picked for the PC from a device's address, the device's mask and the
// addresses already taken, as a pure calculation on strings and numbers. Qt Test runs the slot
// ending in _data first and then the slot of the same name once per row, so a new case is just a
// new row, provided its values keep the order and types of the columns. Reading a mask has its own
// table, where an odd mask shows up as a length or -1 instead of a verdict.
class TestPcAddress : public QObject
{
    Q_OBJECT

private slots:
    void choose_data();
    void choose();
    void prefixLength_data();
    void prefixLength();
};

// The rows rest on one rule: the last decimal digit of the device's address becomes 7, or 9 where
// it is 7 already. If the result lies outside the subnet, the search for a free address starts
// right after the device; if it is merely in use, the search starts right after it. Past the last
// host the search goes round to the first.
void TestPcAddress::choose_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("inUse");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("pcMask");

    // The verdict column is declared as int, and Qt Test rejects a value whose type differs from
    // its column's, so the enumerators become int here before they are streamed.
    const int chosen = PcAddress::Choice::Chosen;
    const int invalid = PcAddress::Choice::InvalidDevice;
    const int none = PcAddress::Choice::NoFreeAddress;
    const QString slash24 = QStringLiteral("255.255.255.0");

    // The rule where it gives a free host address.
    QTest::newRow("last digit 0 gives 7")
            << "192.168.1.10" << slash24 << QStringList() << chosen << "192.168.1.17" << slash24;
    QTest::newRow("7 gives 9") << "192.168.1.7" << slash24 << QStringList() << chosen << "192.168.1.9" << slash24;
    QTest::newRow("27 gives 29") << "192.168.1.27" << slash24 << QStringList() << chosen << "192.168.1.29" << slash24;
    QTest::newRow("factory address") << "192.168.0.10" << slash24 << QStringList() << chosen << "192.168.0.17"
                                     << slash24;
    // Otherwise the next free one.
    QTest::newRow(".250 gives no .257") << "192.168.1.250" << slash24 << QStringList() << chosen << "192.168.1.251"
                                        << slash24;
    // The rule would give .257 and the next address, .255, is the broadcast, so the first host is
    // what remains.
    QTest::newRow(".254: past the broadcast, round to .1")
            << "192.168.1.254" << slash24 << QStringList() << chosen << "192.168.1.1" << slash24;
    QTest::newRow(".17 in use by a host")
            << "192.168.1.10" << slash24 << QStringList {"192.168.1.17"} << chosen << "192.168.1.18" << slash24;
    // Shows where the search starts: .17 to .19 are taken, which leaves .20. A search from the
    // device itself would have stopped at .11.
    QTest::newRow("a run in use") << "192.168.1.10" << slash24
                                  << QStringList {"192.168.1.17", "192.168.1.18", "192.168.1.19"} << chosen
                                  << "192.168.1.20" << slash24;
    QTest::newRow("rule gives the device's own: never")
            << "192.168.1.17" << slash24 << QStringList() << chosen << "192.168.1.19" << slash24;
    QTest::newRow("device .19: rule .17")
            << "192.168.1.19" << slash24 << QStringList() << chosen << "192.168.1.17" << slash24;
    // Never wider than /24; the device's own mask when narrower.
    QTest::newRow("/16 device: /24") << "10.1.5.10"
                                     << "255.255.0.0" << QStringList() << chosen << "10.1.5.17" << slash24;
    QTest::newRow("/1 device: /24") << "10.1.5.10"
                                    << "128.0.0.0" << QStringList() << chosen << "10.1.5.17" << slash24;
    // This /28 runs from .0 to .15, so the rule's .17 falls outside although it would be a valid
    // host in a /24.
    QTest::newRow("/28: rule outside, next after the device")
            << "192.168.1.10"
            << "255.255.255.240" << QStringList() << chosen << "192.168.1.11"
            << "255.255.255.240";
    QTest::newRow("/28, .14: round to .1") << "192.168.1.14"
                                           << "255.255.255.240" << QStringList() << chosen << "192.168.1.1"
                                           << "255.255.255.240";
    // The hosts are .9 and .10. The rule gives .7, which lies below the subnet, so both ends of
    // the range have to be checked.
    QTest::newRow("/30: the other host") << "192.168.1.9"
                                         << "255.255.255.252" << QStringList() << chosen << "192.168.1.10"
                                         << "255.255.255.252";
    // Going round from .10 leads back to .9, the device itself. The search must end there without
    // an address instead of circling.
    QTest::newRow("/30, other host in use") << "192.168.1.9"
                                            << "255.255.255.252" << QStringList {"192.168.1.10"} << none << ""
                                            << "";
    QTest::newRow("/31: no room") << "192.168.1.9"
                                  << "255.255.255.254" << QStringList() << none << ""
                                  << "";
    QTest::newRow("/32: no room") << "192.168.1.9"
                                  << "255.255.255.255" << QStringList() << none << ""
                                  << "";
    QTest::newRow("unknown mask: /24") << "192.168.1.10" << QString() << QStringList() << chosen << "192.168.1.17"
                                       << slash24;
    // Never touches the network for an address that is no host's.
    QTest::newRow("300.1.1.1") << "300.1.1.1" << slash24 << QStringList() << invalid << ""
                               << "";
    QTest::newRow("three numbers") << "192.168.1" << slash24 << QStringList() << invalid << ""
                                   << "";
    // Some parsers take 010 as octal, which would mean .8 instead of .10.
    QTest::newRow("leading zero") << "192.168.1.010" << slash24 << QStringList() << invalid << ""
                                  << "";
    // The last character is a lower-case letter L, not the digit 1.
    QTest::newRow("letters") << "192.168.1.l" << slash24 << QStringList() << invalid << ""
                             << "";
    QTest::newRow("empty") << "" << slash24 << QStringList() << invalid << ""
                           << "";
    QTest::newRow("network address") << "192.168.1.0" << slash24 << QStringList() << invalid << ""
                                     << "";
    QTest::newRow("broadcast address") << "192.168.1.255" << slash24 << QStringList() << invalid << ""
                                       << "";
    QTest::newRow("loopback") << "127.0.0.10" << slash24 << QStringList() << invalid << ""
                              << "";
    QTest::newRow("unspecified") << "0.0.0.0" << slash24 << QStringList() << invalid << ""
                                 << "";
    QTest::newRow("multicast") << "224.0.0.10" << slash24 << QStringList() << invalid << ""
                               << "";
    QTest::newRow("mask with a gap") << "192.168.1.10"
                                     << "255.0.255.0" << QStringList() << invalid << ""
                                     << "";
    // prefixLength() reads this mask as a valid length of 0, so refusing it takes more than a test
    // for -1.
    QTest::newRow("mask 0.0.0.0") << "192.168.1.10"
                                  << "0.0.0.0" << QStringList() << invalid << ""
                                  << "";
    // The mask ends in a capital letter O, not a zero. Unlike an empty mask, an unreadable one
    // does not fall back to /24.
    QTest::newRow("mask not an address") << "192.168.1.10"
                                         << "255.255.255.O" << QStringList() << invalid << ""
                                         << "";
}

void TestPcAddress::choose()
{
    QFETCH(QString, device);
    QFETCH(QString, mask);
    QFETCH(QStringList, inUse);
    QFETCH(int, verdict);
    QFETCH(QString, address);
    QFETCH(QString, pcMask);

    // Addresses in use are passed as IPv4 numbers in host byte order, so that the next address is
    // simply the number plus one.
    QList<quint32> used;
    for (const QString &text : qAsConst(inUse))
        used << QHostAddress(text).toIPv4Address();
    const PcAddress::Choice choice = PcAddress::choose(device, mask, used);
    QCOMPARE(int(choice.verdict), verdict);
    QCOMPARE(choice.address, address);
    // Without a choice both strings are expected empty. QCOMPARE treats a null and an empty
    // QString as equal, so either passes.
    QCOMPARE(choice.mask, pcMask);
}

void TestPcAddress::prefixLength_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("length");
    QTest::newRow("/24") << "255.255.255.0" << 24;
    QTest::newRow("/0") << "0.0.0.0" << 0;
    QTest::newRow("/32") << "255.255.255.255" << 32;
    QTest::newRow("/17") << "255.255.128.0" << 17;
    // An empty mask counts as unknown and gives 24, while text that is no mask gives -1; callers
    // can tell the two apart.
    QTest::newRow("empty: unknown, the widest") << "" << 24;
    // The one bits must be contiguous from the left: here they resume after a zero byte, so no
    // prefix length describes the mask.
    QTest::newRow("gap") << "255.255.0.255" << -1;
    QTest::newRow("no mask") << "mask" << -1;
}

void TestPcAddress::prefixLength()
{
    QFETCH(QString, mask);
    QFETCH(int, length);
    QCOMPARE(PcAddress::prefixLength(mask), length);
}

QTEST_GUILESS_MAIN(TestPcAddress)
#include "tst_pcaddress.moc"
