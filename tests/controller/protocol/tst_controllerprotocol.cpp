// The command protocol between the main window and the Controller: command
// dispatch, the answers it sends back as items and messages, and the relay of
// lower modules' messages. No capture is ever started here.
#include "capturefilter.h"
#include "controller.h"
#include "controllerprobe.h"
#include "messagereceiver.h"
#include "netconfig.h"
#include "windump.h"

#include <QFile>
#include <QtTest>

// Named as the Controller's friend, so that it may read the private state.
class TestControllerProtocol : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once, and init before each test function and again before each
    // data row. A slot ending in _data fills the rows for the slot it is named after.
    void initTestCase();
    void init();

    void selectDevice_data();
    void selectDevice();
    void selectDeviceWithNullText();
    void clearDevicesForgetsSelection();
    void unknownCommandDoesNothing_data();
    void unknownCommandDoesNothing();
    void listInterfacesInPlatformOrder();
    void startScanWithoutInterface();
    void messagesRelayedUnchanged_data();
    void messagesRelayedUnchanged();
    void captureWrapperMessagesReachParent();
    void exampleConfigurationFiltersNothing();

private:
    // Call it before the command under test: whatever the Controller sends earlier is not
    // recorded.
    void record(Controller *controller);

    // Everything the Controller sends upward, in order, as readable texts.
    QStringList events;
    QTemporaryDir workingFolder;
};

namespace {

// Shared by record and the expected lists, so both sides are written alike. A null name becomes
// <null>, which keeps it apart from an empty one.
QString itemEvent(Controller::itemId item, const QString &name)
{
    return QStringLiteral("item %1 %2").arg(item).arg(name.isNull() ? QStringLiteral("<null>") : name);
}

QString messageEvent(int level, const QString &error)
{
    // The text goes in last, so a percent sign in it is not taken for a place marker.
    return QStringLiteral("message %1 %2").arg(level).arg(error);
}

} // namespace

void TestControllerProtocol::initTestCase()
{
    // The Controller reads config.xml from the working folder; give it an empty one of its own.
    QVERIFY(workingFolder.isValid());
    // From here on a relative name such as config.xml means a file in the temporary folder.
    QVERIFY(QDir::setCurrent(workingFolder.path()));
}

void TestControllerProtocol::init()
{
    // All tests share the list, and they compare it whole, so entries left by an earlier row would
    // fail the next.
    events.clear();
}

// Records everything the Controller sends upward.
void TestControllerProtocol::record(Controller *controller)
{
    // The receiver lives in the test's thread, so a signal emitted there runs the lambda at once.
    // That is why the tests can compare events right after the handler returns, without an event
    // loop.
    connect(controller, &Controller::sigControllerNewItem, this,
            [this](Controller::itemId item, const QString &name) { events << itemEvent(item, name); });
    connect(controller, &Controller::sigMessageToUpperLayer, this,
            [this](int level, const QString &error) { events << messageEvent(level, error); });
}

void TestControllerProtocol::selectDevice_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("selected");

    QTest::newRow("two digits: 12, not 1") << "12 - MAC b4:b5:2f:83:91:58 - IP 192.168.0.10" << 12;
    QTest::newRow("first entry") << "0 - MAC b4:b5:2f:83:91:58 - IP 192.168.0.10" << 0;
    QTest::newRow("number alone") << "7" << 7;
    QTest::newRow("changed entry") << "3 - MAC 00:11:22:33:44:55 - IP 10.0.0.9 - scan required" << 3;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("letter-led") << "MAC 12 - IP 192.168.0.10" << -1;
    QTest::newRow("leading blank") << " 3 - MAC b4:b5:2f:83:91:58" << -1;
    // Digits count when the text ends after them (7) or a blank follows (12 - MAC). The letter
    // right after 12 makes this no selection, not entry 12.
    QTest::newRow("digits then letters") << "12a - MAC b4:b5:2f:83:91:58" << -1;
}

void TestControllerProtocol::selectDevice()
{
    QFETCH(QString, entry);
    QFETCH(int, selected);

    Controller controller;
    record(&controller);
    // No row expects 5, so a handler that leaves the index alone fails every row, including those
    // that expect -1.
    ControllerProbe::selectedIndex(controller) = 5;

    controller.mainWindowCmdHandler(Controller::CMD_SELECT_DEVICE, entry);

    QCOMPARE(ControllerProbe::selectedIndex(controller), selected);
    QVERIFY2(events.isEmpty(), qPrintable(events.join('\n')));
}

void TestControllerProtocol::selectDeviceWithNullText()
{
    Controller controller;
    // A null text must reset an existing selection; the "empty" row above covers a text that is
    // empty but not null.
    ControllerProbe::selectedIndex(controller) = 2;
    controller.mainWindowCmdHandler(Controller::CMD_SELECT_DEVICE, QString());
    QCOMPARE(ControllerProbe::selectedIndex(controller), -1);
}

void TestControllerProtocol::clearDevicesForgetsSelection()
{
    Controller controller;
    record(&controller);
    controller.mainWindowCmdHandler(Controller::CMD_SELECT_DEVICE, QStringLiteral("4 - MAC b4:b5:2f:83:91:58"));
    // Without this check the -1 below could simply mean that nothing had ever been selected.
    QCOMPARE(ControllerProbe::selectedIndex(controller), 4);

    controller.mainWindowCmdHandler(Controller::CMD_CLEAR_DEVICES, QString());

    QCOMPARE(ControllerProbe::selectedIndex(controller), -1);
    QVERIFY(controller.listedDevices().isEmpty());
    QVERIFY(events.isEmpty());
}

void TestControllerProtocol::unknownCommandDoesNothing_data()
{
    QTest::addColumn<int>("command");
    QTest::newRow("7, one past the last") << 7;
    QTest::newRow("8") << 8;
    QTest::newRow("1000") << 1000;
    // Caught only if the dispatch does more than compare with the highest command.
    QTest::newRow("negative") << -1;
}

void TestControllerProtocol::unknownCommandDoesNothing()
{
    QFETCH(int, command);

    Controller controller;
    record(&controller);
    // Values that a wrongly chosen branch would disturb: taken as a selection, the text below
    // would give 1, and taken as a clear, the index would become -1.
    ControllerProbe::selectedIndex(controller) = 3;
    ControllerProbe::interfaceName(controller) = QStringLiteral("eth7");

    controller.mainWindowCmdHandler(static_cast<Controller::cmdId>(command),
                                    QStringLiteral("1 - MAC b4:b5:2f:83:91:58 - IP 192.168.0.10"));

    QCOMPARE(ControllerProbe::selectedIndex(controller), 3);
    QCOMPARE(ControllerProbe::interfaceName(controller), QStringLiteral("eth7"));
    QVERIFY(controller.listedDevices().isEmpty());
    QVERIFY2(events.isEmpty(), qPrintable(events.join('\n')));
}

void TestControllerProtocol::listInterfacesInPlatformOrder()
{
    Controller controller;
    record(&controller);

    controller.mainWindowCmdHandler(Controller::CMD_LIST_INTERFACES, QString());

    QStringList expected;
    // The expected order comes from NetConfig as it is, unsorted: one item per interface, in the
    // same order, and nothing else.
    const QStringList names = NetConfig().getInterfaceList();
    for (const QString &name : names)
        expected << itemEvent(Controller::ITEM_INTERFACE, name);
    // Two empty lists would compare equal and prove nothing.
    QVERIFY(!expected.isEmpty()); // every machine has at least its loopback interface
    QCOMPARE(events, expected);
}

void TestControllerProtocol::startScanWithoutInterface()
{
    Controller controller;
    record(&controller);
    // The precondition of the case: a new Controller has no interface picked, so its capture
    // object is not ready.
    QVERIFY(!ControllerProbe::windump(controller).isReady());

    controller.mainWindowCmdHandler(Controller::CMD_START_SCAN, QString());

    // The window first returns to Stopped, then shows the warning; no scan starts.
    const QStringList expected {itemEvent(Controller::ITEM_SCAN_STOPPED, QString()),
                                messageEvent(1, QStringLiteral("Please select one interface"))};
    // The order counts, since the lists are compared entry by entry. The stopped item carries a
    // null name, recorded as <null>.
    QCOMPARE(events, expected);
}

void TestControllerProtocol::messagesRelayedUnchanged_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("text");
    QTest::newRow("error") << 0 << "Windump not found at C:/Miralto";
    QTest::newRow("warning") << 1 << "Please enter a valid IP address";
    QTest::newRow("information") << 2 << "Reconfiguration succeded - New IP parameters active after reboot";
    // An empty text is still a message: dropping it would leave both lists in the test empty.
    QTest::newRow("empty text") << 1 << "";
}

void TestControllerProtocol::messagesRelayedUnchanged()
{
    QFETCH(int, level);
    QFETCH(QString, text);

    // The Controller as a lower module's owner, and with an owner of its own.
    MessageReceiver owner;
    // The owner is declared first, so it is destroyed after the Controller that was given its
    // address.
    Controller controller(&owner);
    record(&controller);

    controller.messageFromLowerLayer(level, text);

    QCOMPARE(events, QStringList {messageEvent(level, text)});
    // A message leaves by two ways, the signal seen by record and the owner's own list. Comparing
    // whole lists also catches one delivered twice.
    QCOMPARE(owner.messages, QList<MessageReceiver::Message> {MessageReceiver::Message(level, text)});
}

void TestControllerProtocol::captureWrapperMessagesReachParent()
{
    MessageReceiver owner;
    Controller controller(&owner);

    // The test emits the signal itself, on the Controller's own capture object, so no program has
    // to run. It arrives only if the Controller has already connected that signal to its relay.
    emit ControllerProbe::windump(controller)
            .sigMessageToUpperLayer(0, QStringLiteral("Windump not found at /nowhere"));

    QCOMPARE(owner.messages,
             QList<MessageReceiver::Message> {
                     MessageReceiver::Message(0, QStringLiteral("Windump not found at /nowhere"))});
}

// The config.xml staged in the working folder filters nothing, so that a
// real device of any maker is listed; its example element, with the comment
// marks removed, admits the simulated device's prefix.
void TestControllerProtocol::exampleConfigurationFiltersNothing()
{
    // QFile::copy does not overwrite, so a config.xml already there would make the next line fail.
    QFile::remove(QStringLiteral("config.xml"));
    QVERIFY(QFile::copy(QStringLiteral(MIRALTO_RUN_DIR "/config.xml"), QStringLiteral("config.xml")));
    // The copy takes over the permissions of its source; from a read-only one, opening for writing
    // below would fail.
    QVERIFY(QFile::setPermissions(QStringLiteral("config.xml"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    CaptureFilter captureFilter;
    // A marker value: when there is nothing to filter, macFilter must return false and leave the
    // caller's buffer as it was.
    QByteArray filter("untouched");
    QVERIFY(!captureFilter.macFilter(&filter));
    QCOMPARE(filter, QByteArray("untouched"));

    QFile config(QStringLiteral("config.xml"));
    QVERIFY(config.open(QIODevice::ReadOnly));
    // The match is exact. If the example element is spelled or spaced differently, nothing is
    // replaced and the second macFilter call fails the test.
    const QByteArray uncommented =
            config.readAll().replace("<!-- <macfilter>00:11:22</macfilter> -->", "<macfilter>00:11:22</macfilter>");
    config.close();
    // The new text is shorter by the nine bytes of the comment marks, so without truncation the
    // old end of the file would remain.
    QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write(uncommented);
    config.close();
    // The same CaptureFilter is asked again, so it must take up the changed file and not keep its
    // first answer.
    QVERIFY(captureFilter.macFilter(&filter));
    // Bytes 6 to 8 of an Ethernet frame are the first three of the source MAC, so 00:11:22 gives
    // one comparison per byte. The marker text is replaced, not added to.
    QCOMPARE(filter, QByteArray("((ether[6:1]==0x00&&ether[7:1]==0x11&&ether[8:1]==0x22))"));
    // The folder is shared by all tests of this object; a filter left here would reach Controllers
    // made later.
    QVERIFY(QFile::remove(QStringLiteral("config.xml")));
}

QTEST_MAIN(TestControllerProtocol)
#include "tst_controllerprotocol.moc"
