// Real announcements on a wire: inside a namespace pair of its own, the device
// side announces its address with arping; the Controller, the real capture
// wrapper and the capture program stand-in must list it, unless config.xml
// keeps its MAC prefix out.
#include "controller.h"
#include "itemrecorder.h"
#include "logcapture.h"
#include "messagereceiver.h"
#include "messages.h"
#include "netnspair.h"
#include "netsh.h"
#include "testnetwork.h"

#include <QDir>
#include <QFile>
#include <QNetworkInterface>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using Item = ItemRecorder::Item;
// A MAC address the device side takes, and whether the scan must list it.
using Sighting = QPair<QString, bool>;

} // namespace

class TestDeviceListLive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { log.reset(); }
    void init();
    void cleanup();
    void announcements_data();
    void announcements();
    void scanWithoutLink();
    void scanWithoutIpv4Address();

private:
    // Starts controller's capture thread and a scan on the PC side, its messages to receiver.
    void startScanOnPcSide(Controller *controller, MessageReceiver *receiver);

    std::unique_ptr<LogCapture> log;
    std::unique_ptr<QTemporaryDir> folder;
    QString previousFolder;
};

void TestDeviceListLive::initTestCase()
{
    SKIP_UNLESS_INSIDE_NAMESPACE_PAIR();
    log = std::make_unique<LogCapture>();
    Netsh::setInterpreterProgram(QStringLiteral(MIRALTO_RUN_DIR "/cmd"));
}

// A working folder of its own: the staged capture program and the row's config.xml.
void TestDeviceListLive::init()
{
    log->clear();
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder->path()));
    QVERIFY(QFile::link(QStringLiteral(MIRALTO_RUN_DIR "/WinDump.exe"), QStringLiteral("WinDump.exe")));
}

void TestDeviceListLive::cleanup()
{
    QDir::setCurrent(previousFolder);
    folder.reset();
}

void TestDeviceListLive::announcements_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QList<Sighting>>("sightings");

    // A MAC that must not be listed is announced between two that must: the
    // capture is open when it is sent, and a frame of it would come first.
    QTest::newRow("without config.xml") << QByteArray() << QList<Sighting> {{"00:11:22:00:00:01", true}};
    QTest::newRow("prefix that matches") << QByteArray("<config>\n  <macfilter>00:11:22</macfilter>\n</config>\n")
                                         << QList<Sighting> {{"00:11:22:00:00:01", true},
                                                             {"00:33:44:00:00:01", false},
                                                             {"00:11:22:00:00:02", true}};
    QTest::newRow("prefix that does not match")
            << QByteArray("<config>\n  <macfilter>00:33:44</macfilter>\n</config>\n")
            << QList<Sighting> {{"00:33:44:00:00:01", true}, {"00:11:22:00:00:01", false}, {"00:33:44:00:00:02", true}};
}

void TestDeviceListLive::announcements()
{
    QFETCH(QByteArray, config);
    QFETCH(QList<Sighting>, sightings);

    if (!config.isEmpty()) {
        QFile configFile(QStringLiteral("config.xml"));
        QVERIFY(configFile.open(QIODevice::WriteOnly));
        configFile.write(config);
    }

    Controller controller;
    ItemRecorder recorder(&controller);
    controller.start();
    QTRY_COMPARE(log->linesStartingWith(QStringLiteral("[WINDUMP] Set path")).size(), 1);
    controller.mainWindowCmdHandler(Controller::CMD_SELECT_INTERFACE, NetnsPair::pcInterface());
    controller.mainWindowCmdHandler(Controller::CMD_START_SCAN, QString());
    // Not refused for want of an interface.
    QCOMPARE(recorder.items, QList<Item> {});

    QStringList listed;
    for (const Sighting &sighting : qAsConst(sightings)) {
        QVERIFY(NetnsPair::setDeviceMac(sighting.first));
        if (sighting.second) {
            const Announcer announcer(NetnsPair::deviceAddress());
            QTRY_VERIFY_WITH_TIMEOUT(recorder.lists(sighting.first), 15000);
            listed << sighting.first;
        } else {
            QVERIFY(NetnsPair::announce(NetnsPair::deviceAddress()));
        }
    }

    // The devices announce one address: the later entry names the first, and
    // the first then names the second.
    const auto entry = [&](int i) {
        return QStringLiteral("%1 - MAC %2 - IP %3").arg(i).arg(listed.at(i), NetnsPair::deviceAddress());
    };
    const QString also = QStringLiteral(" - address also used by entry %1");
    QList<Item> expected;
    for (int i = 0; i < listed.size(); ++i) {
        expected << Item(Controller::ITEM_NEW_DEVICE, entry(i) + (i > 0 ? also.arg(0) : QString()));
        if (i == 1)
            expected << Item(Controller::ITEM_UPDATED_DEVICE, entry(0) + also.arg(1));
    }
    QCOMPARE(recorder.items, expected);
    controller.mainWindowCmdHandler(Controller::CMD_STOP_SCAN, QString());
}

void TestDeviceListLive::startScanOnPcSide(Controller *controller, MessageReceiver *receiver)
{
    connect(controller, &Controller::sigMessageToUpperLayer, receiver, &MessageReceiver::messageFromLowerLayer);
    controller->start();
    QTRY_COMPARE(log->linesStartingWith(QStringLiteral("[WINDUMP] Set path")).size(), 1);
    controller->mainWindowCmdHandler(Controller::CMD_SELECT_INTERFACE, NetnsPair::pcInterface());
    controller->mainWindowCmdHandler(Controller::CMD_START_SCAN, QString());
}

// A scan on an interface without link runs all the same and says why nothing
// may come. The interface was chosen without link, and the capture program
// numbers its interfaces otherwise once the link is up: the next scan must
// still capture on it and list the device.
void TestDeviceListLive::scanWithoutLink()
{
    QVERIFY(NetnsPair::setDeviceLink(false));
    const auto switchOn = qScopeGuard([] { NetnsPair::setDeviceLink(true); });
    const auto pcSideRunning = [] {
        return QNetworkInterface::interfaceFromName(NetnsPair::pcInterface())
                .flags()
                .testFlag(QNetworkInterface::IsRunning);
    };
    QTRY_VERIFY(!pcSideRunning());

    Controller controller;
    ItemRecorder recorder(&controller);
    MessageReceiver receiver;
    startScanOnPcSide(&controller, &receiver);
    const QString warning = QStringLiteral("Scanning started, but \"%1\" has no link: is the network cable plugged in "
                                           "and the device switched on? Devices are listed once the link is up.")
                                    .arg(NetnsPair::pcInterface());
    QCOMPARE(receiver.messages, QList<MessageReceiver::Message> {qMakePair(int(MessageWarning), warning)});
    controller.mainWindowCmdHandler(Controller::CMD_STOP_SCAN, QString());

    QVERIFY(NetnsPair::setDeviceLink(true));
    QTRY_VERIFY(pcSideRunning());
    receiver.messages.clear();
    controller.mainWindowCmdHandler(Controller::CMD_START_SCAN, QString());
    QCOMPARE(receiver.messages,
             QList<MessageReceiver::Message> {
                     qMakePair(int(MessageInfo), QStringLiteral("Scanning started, please reboot the device"))});
    const QString mac = QStringLiteral("00:11:22:00:00:07");
    QVERIFY(NetnsPair::setDeviceMac(mac));
    const Announcer announcer(NetnsPair::deviceAddress());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.lists(mac), 15000);
    controller.mainWindowCmdHandler(Controller::CMD_STOP_SCAN, QString());
}

// A scan on an interface without an IPv4 address captures all the same and says
// that the PC cannot reach the devices through it yet.
void TestDeviceListLive::scanWithoutIpv4Address()
{
    const QString address = NetnsPair::pcAddress() + QStringLiteral("/24");
    QVERIFY(TestNetwork::ip({"addr", "del", address, "dev", NetnsPair::pcInterface()}));
    const auto giveBack = qScopeGuard([&address] {
        TestNetwork::ip({"addr", "add", address, "dev", NetnsPair::pcInterface()});
    });

    Controller controller;
    ItemRecorder recorder(&controller);
    MessageReceiver receiver;
    startScanOnPcSide(&controller, &receiver);
    const QString warning =
            QStringLiteral("Scanning started, please reboot the device. \"%1\" has no IPv4 address: is it the "
                           "interface the device is connected to? Devices are listed all the same, but the PC "
                           "reaches them through it only once it has an address in their subnet.")
                    .arg(NetnsPair::pcInterface());
    QCOMPARE(receiver.messages, QList<MessageReceiver::Message> {qMakePair(int(MessageWarning), warning)});
    const QString mac = QStringLiteral("00:11:22:00:00:08");
    QVERIFY(NetnsPair::setDeviceMac(mac));
    const Announcer announcer(NetnsPair::deviceAddress());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.lists(mac), 15000);
    controller.mainWindowCmdHandler(Controller::CMD_STOP_SCAN, QString());
}

NETNS_PAIR_TEST_MAIN(TestDeviceListLive)
#include "tst_devicelist_live.moc"
