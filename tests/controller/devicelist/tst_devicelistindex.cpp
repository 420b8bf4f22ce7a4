// The device list on its own, without a Controller or a capture program:
// positions and the MAC index, entries that share an address and stop sharing
// when one moves, marks and origins in the entry text, the limit, clearing,
// listing with its checks, new devices prepared by the owner, an entry shown again.
#include "commissioningplan.h"
#include "devicelist.h"
#include "messages.h"
#include "sensor.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The number becomes the last octet as two lowercase hexadecimal digits, so macOf(10) gives
// 00:11:22:00:00:0a. Keep it between 0 and 255: 256 would print three digits and no longer be a
// MAC address.
QString macOf(int number)
{
    return QStringLiteral("00:11:22:00:00:%1").arg(number, 2, 16, QLatin1Char('0'));
}

// The expected text of an entry that carries no origin, mark or sharing note; tests add those
// behind it. One number serves as position and as MAC number, so it fits only devices listed at
// the position their MAC was made from.
QString entry(int position, const QString &ip)
{
    return QStringLiteral("%1 - MAC %2 - IP %3").arg(position).arg(macOf(position), ip);
}

} // namespace

// Each test builds its own DeviceList and fills it through append() or the list's own calls, then
// compares positions, texts and the signals a QSignalSpy recorded. sigEntryChanged carries the
// position and a flag that the tests expect to be true for a new entry and false for one told
// again. Where several indexes could drift apart, indexesAgree() is checked after the change.
class TestDeviceListIndex : public QObject
{
    Q_OBJECT

private slots:
    void appendIndexesEachDevice();
    void sharedAddress_data();
    void sharedAddress();
    void entryText_data();
    void entryText();
    void moveEndsTheMark();
    void moveRefusedAddress();
    void limitToldOnce();
    void clearDeletesAndNumbersAgain();
    void listChecksItsTexts_data();
    void listChecksItsTexts();
    void listMovesAListedDevice();
    void newDevicesArePrepared();
    void showTellsTheEntryAgain();

private:
    // Lists device number next at ip, as the Controller does.
    void append(DeviceList &list, const QString &ip, DeviceList::Origin origin = DeviceList::Origin::Announced)
    {
        // The size is read before the device joins, so its MAC number equals the position it is
        // about to take; entry() and the positionOf() checks rely on that.
        auto *sensor = new Sensor(macOf(list.size()), nullptr);
        // The address goes to the sensor here and to the list in the next call; both must be the
        // same text, as the tests read it back from either side. A failed check leaves only this
        // helper, not the test that called it.
        QVERIFY(sensor->setIpParameters(ip, QStringLiteral("255.255.255.0"), QStringLiteral("0.0.0.0")));
        list.append(sensor, ip, origin);
    }

    // One plan serves the lists of all tests. As a member it outlives them, since each list is
    // local to its test function.
    CommissioningPlan plan;
};

void TestDeviceListIndex::appendIndexesEachDevice()
{
    DeviceList list(plan);
    QSignalSpy entries(&list, &DeviceList::sigEntryChanged);
    for (int number = 0; number < 3; ++number)
        append(list, QStringLiteral("10.0.0.%1").arg(10 + number));
    QCOMPARE(list.size(), 3);
    for (int number = 0; number < 3; ++number) {
        QCOMPARE(list.positionOf(macOf(number)), number);
        QCOMPARE(list.at(number)->getMac(), macOf(number));
        QCOMPARE(list.entryText(number), entry(number, QStringLiteral("10.0.0.%1").arg(10 + number)));
        // True marks a new entry. The parentheses keep the commas of the braced list from
        // splitting the macro's arguments.
        QCOMPARE(entries.at(number), (QList<QVariant> {number, true}));
    }
    QCOMPARE(entries.size(), 3);
    // An unknown MAC gives -1, and a position past the end or below zero gives a null pointer
    // instead of failing.
    QCOMPARE(list.positionOf(macOf(3)), -1);
    QCOMPARE(list.at(3), nullptr);
    QCOMPARE(list.at(-1), nullptr);
    QVERIFY(list.indexesAgree());
}

// Each step lists the next device at an address ("+ip") or moves a listed one
// ("N>ip"); sharedWith is each entry's lowest other holder of its address
// afterwards, shown is the entries told again for their sharing by the last step.
void TestDeviceListIndex::sharedAddress_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("sharedWith");
    QTest::addColumn<QList<int>>("shown");
    // The second device finds entry 0 at its address, and entry 0 gains a sharer it did not have,
    // so entry 0 is told again.
    QTest::newRow("two at one address") << QStringList {"+10.0.0.10", "+10.0.0.10"} << QList<int> {1, 0}
                                        << QList<int> {0};
    // -1 stands for an address nobody else holds.
    QTest::newRow("apart") << QStringList {"+10.0.0.10", "+10.0.0.11"} << QList<int> {-1, -1} << QList<int> {};
    // Entry 1 leaves, so entry 0 loses its only sharer and is told again, although it did not move
    // itself.
    QTest::newRow("one moves away") << QStringList {"+10.0.0.10", "+10.0.0.10", "1>10.0.0.11"} << QList<int> {-1, -1}
                                    << QList<int> {0};
    QTest::newRow("one moves onto another")
            << QStringList {"+10.0.0.10", "+10.0.0.11", "1>10.0.0.10"} << QList<int> {1, 0} << QList<int> {0};
    // The lowest other holder is 1 for entry 0 and 0 for entries 1 and 2. The third device changes
    // neither of the earlier two values, so neither entry is told again.
    QTest::newRow("third joins, the lowest keeps its mark")
            << QStringList {"+10.0.0.10", "+10.0.0.10", "+10.0.0.10"} << QList<int> {1, 0, 0} << QList<int> {};
    // Entries 1 and 2 both named entry 0. Once it is gone they name each other, so both texts
    // change and both are told, in ascending order.
    QTest::newRow("the lowest moves away") << QStringList {"+10.0.0.10", "+10.0.0.10", "+10.0.0.10", "0>10.0.0.12"}
                                           << QList<int> {-1, 2, 1} << QList<int> {1, 2};
}

void TestDeviceListIndex::sharedAddress()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, sharedWith);
    QFETCH(QList<int>, shown);
    DeviceList list(plan);
    QSignalSpy entries(&list, &DeviceList::sigEntryChanged);
    for (const QString &step : qAsConst(steps)) {
        // Cleared before each step, so that after the loop the spy holds the signals of the last
        // step only.
        entries.clear();
        if (step.startsWith(QLatin1Char('+')))
            append(list, step.mid(1));
        else
            QVERIFY(list.move(step.section(QLatin1Char('>'), 0, 0).toInt(), step.section(QLatin1Char('>'), 1)));
        QVERIFY(list.indexesAgree());
    }
    QCOMPARE(list.size(), sharedWith.size());
    for (int position = 0; position < list.size(); ++position) {
        QCOMPARE(list.sharedWith(position), sharedWith.at(position));
        // The sensor holds the other entry's position as text, and an empty text where the list
        // answers -1.
        const QString shared = sharedWith.at(position) < 0 ? QString() : QString::number(sharedWith.at(position));
        QCOMPARE(list.at(position)->getAddressSharedWith(), shared);
        // Without a sharer the compared ending stops after "entry ", which a plain entry ending in
        // its address never matches, so both sides are false. With one, the number must match too.
        QCOMPARE(list.entryText(position).endsWith(QStringLiteral(" - address also used by entry ") + shared),
                 !shared.isEmpty());
    }
    // The step's own entry first, then the others whose sharing changed.
    QCOMPARE(entries.size(), 1 + shown.size());
    for (int other = 0; other < shown.size(); ++other)
        QCOMPARE(entries.at(1 + other), (QList<QVariant> {shown.at(other), false}));
}

void TestDeviceListIndex::entryText_data()
{
    QTest::addColumn<DeviceList::Origin>("origin");
    QTest::addColumn<DeviceList::Mark>("mark");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("marks");
    using Origin = DeviceList::Origin;
    using Mark = DeviceList::Mark;
    QTest::newRow("announced") << Origin::Announced << Mark::None << QString() << QString();
    QTest::newRow("found running") << Origin::FoundRunning << Mark::None << QString() << " - found running";
    QTest::newRow("heard") << Origin::Heard << Mark::None << QString() << " - heard";
    QTest::newRow("scan required") << Origin::Announced << Mark::ScanRequired << QString() << " - scan required";
    QTest::newRow("waiting") << Origin::Announced << Mark::WaitingForReboot << QString() << " - waiting for reboot";
    QTest::newRow("verifying") << Origin::Announced << Mark::Verifying << QString() << " - verifying";
    // The origin comes before the mark when an entry has both.
    QTest::newRow("verified, found running")
            << Origin::FoundRunning << Mark::Verified << QString() << " - found running - verified";
    // For a mismatch the list puts "mismatch: " before the detail, whereas the detail of the next
    // row already holds its full wording and is shown as it is.
    QTest::newRow("mismatch") << Origin::Announced << Mark::Mismatch << "the device announced 10.0.0.9"
                              << " - mismatch: the device announced 10.0.0.9";
    QTest::newRow("not verified") << Origin::Heard << Mark::NotVerified << "not verified: no answer"
                                  << " - heard - not verified: no answer";
}

void TestDeviceListIndex::entryText()
{
    QFETCH(DeviceList::Origin, origin);
    QFETCH(DeviceList::Mark, mark);
    QFETCH(QString, detail);
    QFETCH(QString, marks);
    DeviceList list(plan);
    append(list, QStringLiteral("10.0.0.10"), origin);
    list.setMark(0, mark, detail);
    QCOMPARE(list.origin(0), origin);
    QCOMPARE(list.mark(0), mark);
    QCOMPARE(list.entryText(0), entry(0, QStringLiteral("10.0.0.10")) + marks);
}

void TestDeviceListIndex::moveEndsTheMark()
{
    DeviceList list(plan);
    append(list, QStringLiteral("10.0.0.10"));
    list.setMark(0, DeviceList::Mark::WaitingForReboot);
    // The same address again is no move: the mark stays.
    QVERIFY(list.move(0, QStringLiteral("10.0.0.10")));
    QCOMPARE(list.mark(0), DeviceList::Mark::WaitingForReboot);
    QVERIFY(list.move(0, QStringLiteral("10.0.0.20")));
    // A real change of address drops the mark, so the entry text compared below is the plain one
    // again.
    QCOMPARE(list.mark(0), DeviceList::Mark::None);
    QCOMPARE(list.address(0), QStringLiteral("10.0.0.20"));
    // The move must reach the sensor as well as the list's own record of the address.
    QCOMPARE(list.at(0)->getIp(), QStringLiteral("10.0.0.20"));
    QCOMPARE(list.entryText(0), entry(0, QStringLiteral("10.0.0.20")));
    QVERIFY(list.indexesAgree());
}

// A text that is no address makes move() return false and leaves everything as it was: same
// address, no signal, indexes still in step.
void TestDeviceListIndex::moveRefusedAddress()
{
    DeviceList list(plan);
    append(list, QStringLiteral("10.0.0.10"));
    QSignalSpy entries(&list, &DeviceList::sigEntryChanged);
    QVERIFY(!list.move(0, QStringLiteral("not an address")));
    QCOMPARE(list.address(0), QStringLiteral("10.0.0.10"));
    QCOMPARE(entries.size(), 0);
    QVERIFY(list.indexesAgree());
}

void TestDeviceListIndex::limitToldOnce()
{
    DeviceList list(plan);
    QCOMPARE(list.limit(), DeviceList::maxDevices);
    // A limit of 2 lets two devices fill the list; by default it is maxDevices.
    list.setLimit(2);
    QSignalSpy messages(&list, &DeviceList::sigMessageToUpperLayer);
    for (int round = 0; round < 2; ++round) {
        QVERIFY(list.hasRoom());
        append(list, QStringLiteral("10.0.0.10"));
        append(list, QStringLiteral("10.0.0.11"));
        // Asked twice while full, the list may warn only once: one message after the first round,
        // two after the second.
        QVERIFY(!list.hasRoom());
        QVERIFY(!list.hasRoom());
        QCOMPARE(messages.size(), round + 1);
        QCOMPARE(messages.last().at(0).toInt(), int(MessageWarning));
        QVERIFY(messages.last().at(1).toString().contains(QStringLiteral("(2 devices)")));
        // Cleared, the list tells its limit again when it is reached again.
        list.clear();
    }
}

void TestDeviceListIndex::clearDeletesAndNumbersAgain()
{
    DeviceList list(plan);
    append(list, QStringLiteral("10.0.0.10"));
    append(list, QStringLiteral("10.0.0.10"));
    // QPointer turns null when its object is destroyed, so the check after clear() shows that the
    // list deletes its sensors at once and not later from the event loop.
    const QPointer<Sensor> first = list.at(0);
    list.clear();
    QVERIFY(first.isNull());
    QVERIFY(list.isEmpty());
    QCOMPARE(list.positionOf(macOf(0)), -1);
    QVERIFY(list.indexesAgree());
    // The list is empty, so append() makes macOf(0) again. Both earlier devices held this same
    // address; a sharer of -1 shows that clear() forgot them as holders too.
    append(list, QStringLiteral("10.0.0.10"));
    QCOMPARE(list.positionOf(macOf(0)), 0);
    QCOMPARE(list.sharedWith(0), -1);
    QCOMPARE(list.entryText(0), entry(0, QStringLiteral("10.0.0.10")));
}

void TestDeviceListIndex::listChecksItsTexts_data()
{
    QTest::addColumn<QString>("macText");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("listedMac"); // empty: refused

    QTest::newRow("as the capture prints it") << "00:11:22:aa:bb:cc"
                                              << "10.0.0.10"
                                              << "00:11:22:aa:bb:cc";
    // The MAC is accepted in capitals but listed, and later looked up, in lower case.
    QTest::newRow("capitals, as a record may hold them") << "00:11:22:AA:BB:CC"
                                                         << "10.0.0.10"
                                                         << "00:11:22:aa:bb:cc";
    QTest::newRow("five groups") << "00:11:22:aa:bb"
                                 << "10.0.0.10" << QString();
    QTest::newRow("not hexadecimal") << "00:11:22:aa:bb:cg"
                                     << "10.0.0.10" << QString();
    QTest::newRow("loopback") << "00:11:22:aa:bb:cc"
                              << "127.0.0.1" << QString();
    QTest::newRow("leading zero") << "00:11:22:aa:bb:cc"
                                  << "010.0.0.1" << QString();
    QTest::newRow("no address") << "00:11:22:aa:bb:cc"
                                << "" << QString();
}

void TestDeviceListIndex::listChecksItsTexts()
{
    QFETCH(QString, macText);
    QFETCH(QString, ip);
    QFETCH(QString, listedMac);
    DeviceList list(plan);
    QSignalSpy entries(&list, &DeviceList::sigEntryChanged);
    // An empty listedMac means list() must return false, leave the list empty and send no signal.
    QCOMPARE(list.list(macText, ip, DeviceList::Origin::Announced), !listedMac.isEmpty());
    QCOMPARE(list.size(), listedMac.isEmpty() ? 0 : 1);
    QCOMPARE(entries.size(), list.size());
    if (!listedMac.isEmpty()) {
        QCOMPARE(list.positionOf(listedMac), 0);
        QCOMPARE(list.at(0)->getIp(), ip);
    }
}

// A listed device, named in either case, moves to the new address and keeps
// how it came to be listed.
void TestDeviceListIndex::listMovesAListedDevice()
{
    DeviceList list(plan);
    // Number 10 ends in 0a, so toUpper() below really yields another spelling; a MAC of digits
    // alone would not test the case.
    QVERIFY(list.list(macOf(10), QStringLiteral("10.0.0.10"), DeviceList::Origin::Heard));
    QSignalSpy entries(&list, &DeviceList::sigEntryChanged);
    QVERIFY(list.list(macOf(10).toUpper(), QStringLiteral("10.0.0.11"), DeviceList::Origin::FoundRunning));
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.address(0), QStringLiteral("10.0.0.11"));
    // The second call said FoundRunning, yet the first origin, Heard, stays.
    QCOMPARE(list.origin(0), DeviceList::Origin::Heard);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0), (QList<QVariant> {0, false}));
    QVERIFY(list.indexesAgree());
}

// Each new device is prepared by the owner once, after it took its address and
// before its entry is told; a move, a full list and a refused address prepare none.
void TestDeviceListIndex::newDevicesArePrepared()
{
    DeviceList list(plan);
    QStringList prepared;
    QSignalSpy entries(&list, &DeviceList::sigEntryChanged);
    // Records MAC, address and the number of signals sent so far, which shows both that the
    // address is already set and that the device's own entry has not been told yet.
    list.setNewDevices(this, [&](Sensor *sensor) {
        prepared << sensor->getMac() + QLatin1Char(' ') + sensor->getIp() + QLatin1Char(' ') +
                        QString::number(entries.size());
    });
    QVERIFY(list.list(macOf(0), QStringLiteral("10.0.0.10"), DeviceList::Origin::Announced));
    // The same MAC, so this is a move: it sends the second signal but must not prepare the device
    // again.
    QVERIFY(list.list(macOf(0), QStringLiteral("10.0.0.11"), DeviceList::Origin::Announced));
    QVERIFY(!list.appendNew(macOf(1), QStringLiteral("not an address")));
    // appendNew() takes a loopback address, which list() refuses in the rows above.
    QVERIFY(list.appendNew(macOf(2), QStringLiteral("127.0.0.2")));
    // Two devices are listed by now, so the list is full and the next one is turned away before it
    // is prepared.
    list.setLimit(2);
    QVERIFY(!list.list(macOf(3), QStringLiteral("10.0.0.13"), DeviceList::Origin::Announced));
    // The first device was prepared before any signal, hence 0; the other after the first one's
    // listing and move, hence 2.
    QCOMPARE(prepared, (QStringList {macOf(0) + " 10.0.0.10 0", macOf(2) + " 127.0.0.2 2"}));
    QCOMPARE(list.size(), 2);
    QVERIFY(list.indexesAgree());
}

void TestDeviceListIndex::showTellsTheEntryAgain()
{
    DeviceList list(plan);
    append(list, QStringLiteral("10.0.0.10"));
    append(list, QStringLiteral("10.0.0.11"));
    QSignalSpy entries(&list, &DeviceList::sigEntryChanged);
    list.setMark(1, DeviceList::Mark::ScanRequired);
    list.show(1);
    // One signal for both calls together: if setMark() told the entry as well as show(), there
    // would be two.
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0), (QList<QVariant> {1, false}));
    QCOMPARE(list.entryText(1), entry(1, QStringLiteral("10.0.0.11")) + " - scan required");
}

QTEST_MAIN(TestDeviceListIndex)
#include "tst_devicelistindex.moc"
