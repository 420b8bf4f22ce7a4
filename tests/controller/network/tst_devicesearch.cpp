// The search for running devices at its hooks: what it asks of its owner (the
// PC's network change, its restore, the listing) on each way a search ends
// before it takes a device. No attempt leaves the PC: the waiting here never
// runs the work.

#include "commissioningplan.h"
#include "devicelist.h"
#include "devicesearch.h"
#include "messages.h"
#include "netconfig.h"

#include <QtTest>

class TestDeviceSearch : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void refusedBeforeAnyChange_data();
    void refusedBeforeAnyChange();
    void networkChangeNotMade_data();
    void networkChangeNotMade();
    void interfaceWithoutAddressInSubnet();
    void cancelledWhileAsking();

private:
    DeviceSearch::Search find(const QString &subnet, const QString &interfaceName);

    // What the hooks were asked, in order.
    QStringList calls;
    QStringList messages;
    bool networkChangeMade = false;
    bool networkChangeCancelled = false;
    QString waitedFor;
};

void TestDeviceSearch::init()
{
    calls.clear();
    messages.clear();
    networkChangeMade = false;
    networkChangeCancelled = false;
    waitedFor.clear();
}

DeviceSearch::Search TestDeviceSearch::find(const QString &subnet, const QString &interfaceName)
{
    DeviceSearch::Hooks hooks;
    hooks.changeNetwork = [this](QObject *, const QString &name, const QString &ip, const QString &mask,
                                 bool *cancelled) {
        calls << QStringList {"change", name, ip, mask}.join(QLatin1Char(' '));
        *cancelled = networkChangeCancelled;
        return networkChangeMade;
    };
    hooks.restoreNetwork = [this] { calls << QStringLiteral("restore"); };
    hooks.listDevice = [this](const QString &mac, const QString &ip, DeviceList::Origin) {
        calls << QStringLiteral("list ") + mac + QLatin1Char(' ') + ip;
        return false;
    };
    const CommissioningPlan plan;
    DeviceList devices(plan);
    NetConfig netConfig;
    DeviceSearch search(plan, &devices, &netConfig, hooks);
    connect(&search, &DeviceSearch::sigMessageToUpperLayer, this,
            [this](int level, const QString &text) { messages << QStringLiteral("%1 %2").arg(level).arg(text); });
    // The technician's Cancel, before the work ever runs.
    const Waiting cancelling = [this](QObject *, const QString &label, const std::function<void()> &) {
        waitedFor = label;
        return false;
    };
    return search.find(subnet, interfaceName, cancelling, nullptr);
}

void TestDeviceSearch::refusedBeforeAnyChange_data()
{
    QTest::addColumn<QString>("subnet");
    QTest::addColumn<QString>("interfaceName");
    QTest::addColumn<QString>("message");

    QTest::newRow("wider than /24") << "192.168.0.0/16"
                                    << "lo"
                                    << QString::number(MessageError) + " The subnet 192.168.0.0/16 is wider than /24";
    QTest::newRow("no interface chosen") << "192.168.0.0/24" << QString()
                                         << QString::number(MessageWarning) + " Please select one interface";
}

// The subnet and the interface are checked before the PC's address is touched.
void TestDeviceSearch::refusedBeforeAnyChange()
{
    QFETCH(QString, subnet);
    QFETCH(QString, interfaceName);
    QFETCH(QString, message);
    networkChangeMade = true;

    const DeviceSearch::Search search = find(subnet, interfaceName);

    QCOMPARE(calls, QStringList());
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.constFirst().startsWith(message), qPrintable(messages.constFirst()));
    QVERIFY(!search.searched && !search.cancelled && search.devices.isEmpty());
}

void TestDeviceSearch::networkChangeNotMade_data()
{
    QTest::addColumn<bool>("cancelled");

    QTest::newRow("failed") << false;
    QTest::newRow("cancelled") << true;
}

// The change for the subnet's first host failed or was cancelled, and has
// undone itself: nothing is left to restore.
void TestDeviceSearch::networkChangeNotMade()
{
    QFETCH(bool, cancelled);
    networkChangeCancelled = cancelled;

    const DeviceSearch::Search search = find(QStringLiteral("192.168.0.0/24"), QStringLiteral("eth9"));

    QCOMPARE(calls, QStringList("change eth9 192.168.0.1 255.255.255.0"));
    QCOMPARE(search.cancelled, cancelled);
    QVERIFY(!search.searched);
    QCOMPARE(waitedFor, QString());
}

// lo holds no address in the subnet even after the change (the hook made
// none): the attempts could leave through another interface, so none is made.
void TestDeviceSearch::interfaceWithoutAddressInSubnet()
{
    networkChangeMade = true;

    const DeviceSearch::Search search = find(QStringLiteral("192.168.0.0/24"), QStringLiteral("lo"));

    QCOMPARE(calls, (QStringList {"change lo 192.168.0.1 255.255.255.0", "restore"}));
    QCOMPARE(messages,
             QStringList(QString::number(MessageError) +
                         " \"lo\" has no address in the subnet 192.168.0.0/24, so Miralto cannot search it."));
    QVERIFY(!search.searched && !search.cancelled);
    QCOMPARE(waitedFor, QString());
}

// lo's 127.0.0.1 lies in 127.0.0.0/30: the attempts are waited for, and the
// Cancel ends the search with the PC's address restored, nothing listed.
void TestDeviceSearch::cancelledWhileAsking()
{
    networkChangeMade = true;

    const DeviceSearch::Search search = find(QStringLiteral("127.0.0.0/30"), QStringLiteral("lo"));

    QCOMPARE(waitedFor, QStringLiteral("Searching 127.0.0.0/30 for running devices ..."));
    QCOMPARE(calls, (QStringList {"change lo 127.0.0.1 255.255.255.252", "restore"}));
    QCOMPARE(messages, QStringList());
    QVERIFY(search.cancelled && !search.searched && search.devices.isEmpty());
}

QTEST_MAIN(TestDeviceSearch)
#include "tst_devicesearch.moc"
