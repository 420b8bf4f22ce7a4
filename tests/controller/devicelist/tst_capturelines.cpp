// A scan's capture lines on their own, without a Controller: which lines list
// a device, which are told as announcements (a written device's reboot), and
// that the PC's own ARP lists nothing.
#include "capturelines.h"
#include "commissioningplan.h"
#include "devicelist.h"
#include "windump.h"

#include <QNetworkInterface>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Written in lower case, as the expected entries and announcements show it.
const QString deviceMac = QStringLiteral("b4:b5:2f:83:91:58");

// One line of capture text with its line end: the MAC is the sender's, and the frame goes to the
// broadcast address.
QByteArray frame(const QString &mac, const QString &arp)
{
    return QStringLiteral("08:54:25.767362 %1 > ff:ff:ff:ff:ff:ff, ethertype ARP (0x0806), length 42: %2\n")
            .arg(mac, arp)
            .toUtf8();
}

// The sender asks for the very address it tells as its own; that equality is what marks an
// announcement.
QByteArray announcement(const QString &ip)
{
    return frame(deviceMac, QStringLiteral("arp who-has %1 tell %1").arg(ip));
}

QByteArray heard(const QString &mac, const QString &ip)
{
    return frame(mac, QStringLiteral("arp who-has 10.0.0.1 tell %1").arg(ip));
}

} // namespace

class TestCaptureLines : public QObject
{
    Q_OBJECT

private slots:
    void announcementsAreTold_data();
    void announcementsAreTold();
    void pcOwnRequestsListNothing();
};

// All lines of a row come from the same MAC, so at most one entry can result. The list of results
// has one value per line, at the same index.
void TestCaptureLines::announcementsAreTold_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QList<bool>>("results");
    QTest::addColumn<QStringList>("told"); // "MAC IP" of each announcement told
    QTest::addColumn<QString>("entry"); // the one entry afterwards; empty: none

    const QString told = deviceMac + QStringLiteral(" 10.0.0.10");
    const QString listed = QStringLiteral("0 - MAC %1 - IP 10.0.0.10").arg(deviceMac);
    QTest::newRow("announcement") << QList<QByteArray> {announcement("10.0.0.10")} << QList<bool> {true}
                                  << QStringList {told} << listed;
    // Every announcement may be the reboot a written device was waited for.
    QTest::newRow("each repeat") << QList<QByteArray> {announcement("10.0.0.10"), announcement("10.0.0.10")}
                                 << QList<bool> {true, true} << QStringList {told, told} << listed;
    // A heard sender is listed and marked as heard, but no announcement is told.
    QTest::newRow("heard sender") << QList<QByteArray> {heard(deviceMac, "10.0.0.10")} << QList<bool> {true}
                                  << QStringList {} << listed + " - heard";
    QTest::newRow("heard sender already listed")
            << QList<QByteArray> {announcement("10.0.0.10"), heard(deviceMac, "10.0.0.20")} << QList<bool> {true, false}
            << QStringList {told} << listed;
    QTest::newRow("heard, then announced")
            << QList<QByteArray> {heard(deviceMac, "10.0.0.20"), announcement("10.0.0.10")} << QList<bool> {true, true}
            << QStringList {told} << listed + " - heard";
    QTest::newRow("probe from 0.0.0.0") << QList<QByteArray> {heard(deviceMac, "0.0.0.0")} << QList<bool> {false}
                                        << QStringList {} << QString();
    // The line has the form of an announcement, but a loopback address is refused before anything
    // is listed or told.
    QTest::newRow("announced address no device's")
            << QList<QByteArray> {announcement("127.0.0.5")} << QList<bool> {false} << QStringList {} << QString();
}

void TestCaptureLines::announcementsAreTold()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QList<bool>, results);
    QFETCH(QStringList, told);
    QFETCH(QString, entry);

    // The capture lines get pointers to windump and list, so both are declared first and destroyed
    // last.
    Windump windump;
    const CommissioningPlan plan;
    DeviceList list(plan);
    CaptureLines captureLines(&windump, &list);
    QStringList announced;
    // Connected before the first line is parsed, as the signal is sent during parseLine().
    connect(&captureLines, &CaptureLines::sigAnnounced, this,
            [&announced](const QString &mac, const QString &ip) { announced << mac + QLatin1Char(' ') + ip; });
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(captureLines.parseLine(lines.at(i)), results.at(i));
    QCOMPARE(announced, told);
    QCOMPARE(list.size(), entry.isEmpty() ? 0 : 1);
    if (!entry.isEmpty())
        QCOMPARE(list.entryText(0), entry);
}

// The PC hears its own requests (a search's among them): neither its MAC nor
// its addresses make a heard device.
void TestCaptureLines::pcOwnRequestsListNothing()
{
    QString pcMac;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    // A MAC text has 17 characters, six pairs of digits and five colons; this passes over
    // interfaces without one, and the zero address is left out as well. If several interfaces
    // qualify, the last one is used.
    for (const QNetworkInterface &pc : interfaces) {
        const QString mac = pc.hardwareAddress().toLower();
        if (mac.size() == 17 && mac != QLatin1String("00:00:00:00:00:00"))
            pcMac = mac;
    }
    if (pcMac.isEmpty())
        QSKIP("the PC has no interface with a MAC address");

    Windump windump;
    const CommissioningPlan plan;
    DeviceList list(plan);
    CaptureLines captureLines(&windump, &list);
    // The PC's MAC is recognised in lower and in upper case.
    QVERIFY(!captureLines.parseLine(heard(pcMac, QStringLiteral("10.0.0.20"))));
    QVERIFY(!captureLines.parseLine(heard(pcMac.toUpper(), QStringLiteral("10.0.0.20"))));
    QCOMPARE(list.size(), 0);
    // The counter-check: the same address from another MAC is listed, so it was the PC's MAC that
    // kept the two lines above out.
    QVERIFY(captureLines.parseLine(heard(deviceMac, QStringLiteral("10.0.0.20"))));
    QCOMPARE(list.size(), 1);
}

QTEST_MAIN(TestCaptureLines)
#include "tst_capturelines.moc"
