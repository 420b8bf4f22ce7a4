// The subnet a search for running devices asks through, and which MACs pass
// config.xml's prefixes, on plain data.

#include "macfilter.h"
#include "searchsubnet.h"

#include <QHostAddress>
#include <QtTest>

// Checks how a typed subnet is parsed or refused, which subnet is offered for a known address and
// mask, and which MACs pass the prefixes read from a configuration. The tables feed the slots of
// the same name row by row, and no state is kept between rows. The offered subnet is also sent
// back through the parser, so the limits on both sides have to change together.
class TestSearchSubnet : public QObject
{
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void around_data();
    void around();
    void macPrefixes_data();
    void macPrefixes();
};

// The host count is the size of the subnet less its network and broadcast addresses: a /28 has 16
// addresses, hence 14 hosts, here .17 to .30.
void TestSearchSubnet::accepted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("hosts");

    QTest::newRow("the factory /24") << "192.168.0.0/24"
                                     << "255.255.255.0"
                                     << "192.168.0.1"
                                     << "192.168.0.254" << 254;
    QTest::newRow("blanks around") << " 10.1.2.0/24 "
                                   << "255.255.255.0"
                                   << "10.1.2.1"
                                   << "10.1.2.254" << 254;
    QTest::newRow("a /28") << "192.168.0.16/28"
                           << "255.255.255.240"
                           << "192.168.0.17"
                           << "192.168.0.30" << 14;
    QTest::newRow("the narrowest, /30") << "192.168.0.20/30"
                                        << "255.255.255.252"
                                        << "192.168.0.21"
                                        << "192.168.0.22" << 2;
}

void TestSearchSubnet::accepted()
{
    QFETCH(QString, text);
    QFETCH(QString, mask);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(int, hosts);

    SearchSubnet subnet;
    // parse() reports success by an empty string; any other result is the message about the
    // problem.
    QCOMPARE(SearchSubnet::parse(text, &subnet), QString());
    QCOMPARE(subnet.text(), text.trimmed());
    QCOMPARE(subnet.mask(), mask);
    const QList<quint32> addresses = subnet.hosts();
    // Must stay ahead of constFirst() and constLast(), which need a non-empty list: a failed
    // QCOMPARE leaves the slot at once.
    QCOMPARE(addresses.size(), hosts);
    QCOMPARE(QHostAddress(addresses.constFirst()).toString(), first);
    QCOMPARE(QHostAddress(addresses.constLast()).toString(), last);
    QVERIFY(subnet.contains(addresses.constLast()));
    QVERIFY(!subnet.contains(addresses.constLast() + 2));
}

void TestSearchSubnet::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem");

    QTest::newRow("wider than /24") << "192.168.0.0/23"
                                    << "wider than /24";
    QTest::newRow("a /8") << "10.0.0.0/8"
                          << "wider than /24";
    // A /31 has two addresses, and taking off network and broadcast leaves none.
    QTest::newRow("a /31") << "192.168.0.0/31"
                           << "holds no address for a device";
    QTest::newRow("a /32") << "192.168.0.10/32"
                           << "holds no address for a device";
    // With a /24 the final .10 belongs to the host part. The message offers the subnet with those
    // bits cleared.
    QTest::newRow("host bits set") << "192.168.0.10/24"
                                   << "did you mean 192.168.0.0/24?";
    QTest::newRow("no prefix length") << "192.168.0.0"
                                      << "is not a subnet";
    QTest::newRow("prefix beyond 32") << "192.168.0.0/33"
                                      << "is not a subnet";
    QTest::newRow("a number beyond 255") << "192.168.300.0/24"
                                         << "is not a subnet";
    QTest::newRow("IPv6") << "fe80::/64"
                          << "is not a subnet";
    QTest::newRow("empty") << ""
                           << "is not a subnet";
}

void TestSearchSubnet::refused()
{
    QFETCH(QString, text);
    QFETCH(QString, problem);

    SearchSubnet subnet;
    // A marker value that shows whether a refused text leaves the caller's subnet untouched, as
    // the last comparison demands.
    subnet.network = 1;
    const QString told = SearchSubnet::parse(text, &subnet);
    QVERIFY2(told.contains(problem), qPrintable(told));
    QCOMPARE(subnet.network, 1u);
}

// The subnet offered for a device's address and mask: never wider than a
// search may be, and one that parse() takes back.
void TestSearchSubnet::around_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("subnet");

    QTest::newRow("a /24") << "192.168.0.10"
                           << "255.255.255.0"
                           << "192.168.0.0/24";
    // The last byte is masked: 40 & 240 = 32.
    QTest::newRow("a /28") << "10.20.30.40"
                           << "255.255.255.240"
                           << "10.20.30.32/28";
    QTest::newRow("a /16: the /24 around the address") << "172.16.5.9"
                                                       << "255.255.0.0"
                                                       << "172.16.5.0/24";
    QTest::newRow("a /8") << "10.1.2.3"
                          << "255.0.0.0"
                          << "10.1.2.0/24";
    // Narrow masks are widened to /30, the narrowest that parse() accepts: 21 & 252 = 20.
    QTest::newRow("a /31: the /30 around the address") << "192.168.0.21"
                                                       << "255.255.255.254"
                                                       << "192.168.0.20/30";
    // A mask of zero is treated like other masks that are too wide, and ends as the /24 around the
    // address.
    QTest::newRow("no mask") << "192.168.0.10"
                             << "0.0.0.0"
                             << "192.168.0.0/24";
}

void TestSearchSubnet::around()
{
    QFETCH(QString, address);
    QFETCH(QString, mask);
    QFETCH(QString, subnet);

    const SearchSubnet offered =
            SearchSubnet::around(QHostAddress(address).toIPv4Address(), QHostAddress(mask).toIPv4Address());
    QCOMPARE(offered.text(), subnet);
    // The round trip through the text shows that an offer can be searched as it stands and still
    // covers the address it was made for.
    SearchSubnet parsed;
    QCOMPARE(SearchSubnet::parse(offered.text(), &parsed), QString());
    QVERIFY(parsed.contains(QHostAddress(address).toIPv4Address()));
}

void TestSearchSubnet::macPrefixes_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<bool>("passes");

    // Two elements side by side without a common root are not a well-formed XML document. The
    // reading must still get to the second one, and the mixed case of 0a:Bc must not matter.
    const QByteArray two("<macfilter>00:11:22</macfilter><macfilter>0a:Bc</macfilter>");
    QTest::newRow("first prefix") << two << "00:11:22:33:44:55" << true;
    QTest::newRow("second prefix, either case") << two << "0a:bc:00:00:00:01" << true;
    QTest::newRow("outside both") << two << "02:99:00:00:00:77" << false;
    QTest::newRow("one byte differs") << two << "00:11:23:33:44:55" << false;
    // The prefix is compared byte by byte, not as text: 0 means 00, although "00:11:22" does not
    // begin with "0:11".
    QTest::newRow("one digit stands for the byte")
            << QByteArray("<macfilter>0:11</macfilter>") << "00:11:22:33:44:55" << true;
    QTest::newRow("the whole MAC") << QByteArray("<macfilter>00:11:22:33:44:55</macfilter>") << "00:11:22:33:44:55"
                                   << true;
    // An empty list of prefixes means no filtering, not that nothing passes.
    QTest::newRow("no prefix: every MAC") << QByteArray("<config/>") << "02:99:00:00:00:77" << true;
    QTest::newRow("commented out: every MAC")
            << QByteArray("<!-- <macfilter>00:11:22</macfilter> -->") << "02:99:00:00:00:77" << true;
    // The bad entry must neither match everything nor discard the good one beside it: 00:11 still
    // applies and keeps this MAC out.
    QTest::newRow("a bad prefix is left out")
            << QByteArray("<macfilter>zz</macfilter><macfilter>00:11</macfilter>") << "02:99:00:00:00:77" << false;
}

void TestSearchSubnet::macPrefixes()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, mac);
    QFETCH(bool, passes);

    QCOMPARE(macPassesPrefixes(mac, macPrefixesFromConfig(config)), passes);
}

// Runs without an application object, which is enough for slots that need no event loop.
QTEST_APPLESS_MAIN(TestSearchSubnet)
#include "tst_searchsubnet.moc"
