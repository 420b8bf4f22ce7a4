// The device list: capture lines parsed into device entries, updates, the
// "scan required" mark, clearing, File > Load Device, the MAC prefix filter
// from config.xml, and a scan through the real capture wrapper with a scripted
// capture program.
#include "controller.h"
#include "itemrecorder.h"
#include "logcapture.h"
#include "messagereceiver.h"
#include "netsh.h"
#include "sensor.h"
#include "windump.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <linux/capability.h>
#include <memory>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using Item = ItemRecorder::Item;

const QString deviceMac = QStringLiteral("b4:b5:2f:83:91:58");

QString entry(int position, const QString &mac, const QString &ip)
{
    return QStringLiteral("%1 - MAC %2 - IP %3").arg(position).arg(mac, ip);
}

// A device's announcement as the capture program prints it.
QByteArray announcement(const QString &mac, const QString &ip)
{
    return QStringLiteral("08:54:25.767362 %1 > ff:ff:ff:ff:ff:ff, ethertype ARP (0x0806), length 42: arp who-has %2 "
                          "tell %2\n")
            .arg(mac, ip)
            .toUtf8();
}

QString numberedMac(int number)
{
    return QStringLiteral("00:11:22:00:00:%1").arg(number, 2, 16, QLatin1Char('0'));
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Root opens any file whatever its permissions. While this object lives the
// calling thread (capabilities belong to threads) gives up that right, so that
// a read-only or unreadable file is what it is for a user; it takes it back
// afterwards. Without root it changes nothing.
class FilePermissionsApply
{
public:
    FilePermissionsApply()
    {
        header.version = _LINUX_CAPABILITY_VERSION_3;
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): syscall is the only way to capget without libcap
        if (::syscall(SYS_capget, &header, saved.data()) != 0)
            return;
        Capabilities reduced = saved;
        reduced[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): syscall is the only way to capset without libcap
        changed = ::syscall(SYS_capset, &header, reduced.data()) == 0;
    }
    ~FilePermissionsApply()
    {
        if (changed) {
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): syscall is the only way to capset without libcap
            ::syscall(SYS_capset, &header, saved.data());
        }
    }
    FilePermissionsApply(const FilePermissionsApply &) = delete;
    FilePermissionsApply &operator=(const FilePermissionsApply &) = delete;

private:
    // Version 3 of the interface takes two of these: capabilities 0-31 and 32-63.
    using Capabilities = std::array<__user_cap_data_struct, 2>;

    __user_cap_header_struct header {};
    Capabilities saved {};
    bool changed = false;
};

} // namespace

class TestController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void parseLine_data();
    void parseLine();
    void twelveDevicesAndMore();
    void configChangedMarksTheEntry();
    void configChangedForUnknownDevices();
    void announcementAfterConfigChange();
    void clearStartsNumberingAgain();
    void eventWithoutLineIsIgnored();
    void loadDevice_data();
    void loadDevice();
    void loadDeviceWrittenByItsWindow();
    void loadDeviceFromReadOnlyFile();
    void macFilter_data();
    void macFilter();
    void macFilterFromReadOnlyConfig();
    void macFilterFromUnreadableConfig();
    void scanThroughWrapper_data();
    void scanThroughWrapper();

private:
    bool parse(Controller &controller, const QByteArray &line) { return controller.windumpParseLine(line); }
    void announce(Controller &controller, const QString &mac, const QString &ip)
    {
        QVERIFY(controller.windumpParseLine(announcement(mac, ip)));
    }
    void loadRecord(Controller &controller, const QByteArray &content);

    std::unique_ptr<LogCapture> log;
    std::unique_ptr<QTemporaryDir> folder;
    QString previousFolder;
};

void TestController::initTestCase()
{
    log = std::make_unique<LogCapture>();
    previousFolder = QDir::currentPath();
    Netsh::setInterpreterProgram(QStringLiteral(MIRALTO_RUN_DIR "/cmd"));
}

void TestController::cleanupTestCase()
{
    log.reset();
}

// Every test works in a fresh working folder: config.xml and device log files.
void TestController::init()
{
    log->clear();
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    QVERIFY(QDir::setCurrent(folder->path()));
}

void TestController::cleanup()
{
    QDir::setCurrent(previousFolder);
    folder.reset();
}

void TestController::parseLine_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QList<bool>>("results");
    QTest::addColumn<QList<Item>>("items");

    const QByteArray example = announcement(deviceMac, "192.168.0.10");
    const QByteArray header = "08:54:25.767362 " + deviceMac.toUtf8() +
            " > ff:ff:ff:ff:ff:ff, ethertype ARP (0x0806), "
            "length 42: ";
    const Item first(Controller::ITEM_NEW_DEVICE, entry(0, deviceMac, "192.168.0.10"));

    QTest::newRow("announcement") << QList<QByteArray> {example} << QList<bool> {true} << QList<Item> {first};
    QTest::newRow("announcement with vendor and broadcast names")
            << QList<QByteArray> {"08:54:25.767362 b4:b5:2f:83:91:58 (oui Unknown) > Broadcast, ethertype ARP "
                                  "(0x0806), "
                                  "length 42: arp who-has 192.168.0.10 tell 192.168.0.10\n"}
            << QList<bool> {true} << QList<Item> {first};
    QTest::newRow("the same again") << QList<QByteArray> {example, example} << QList<bool> {true, true}
                                    << QList<Item> {first};
    QTest::newRow("new address")
            << QList<QByteArray> {example, announcement(deviceMac, "192.168.0.11")} << QList<bool> {true, true}
            << QList<Item> {first, Item(Controller::ITEM_UPDATED_DEVICE, entry(0, deviceMac, "192.168.0.11"))};
    QTest::newRow("asked address only begins the sender's")
            << QList<QByteArray> {header + "arp who-has 192.168.0.1 tell 192.168.0.10\n"} << QList<bool> {false}
            << QList<Item> {};
    QTest::newRow("asked address not given again")
            << QList<QByteArray> {header + "arp who-has 192.168.0.10 tell 192.168.0.1\n"} << QList<bool> {false}
            << QList<Item> {};
    QTest::newRow("probe from 0.0.0.0") << QList<QByteArray> {header + "arp who-has 10.0.0.5 tell 0.0.0.0\n"}
                                        << QList<bool> {false} << QList<Item> {};
    QTest::newRow("reply") << QList<QByteArray> {header + "arp reply 192.168.0.10 is-at b4:b5:2f:83:91:58\n"}
                           << QList<bool> {false} << QList<Item> {};
    QTest::newRow("no link-level header")
            << QList<QByteArray> {"08:54:25.767362 arp who-has 192.168.0.10 tell 192.168.0.10\n"} << QList<bool> {false}
            << QList<Item> {};
    QTest::newRow("address with two dots") << QList<QByteArray> {header + "arp who-has 192.168.10 tell 192.168.10\n"}
                                           << QList<bool> {false} << QList<Item> {};
    QTest::newRow("address out of range")
            << QList<QByteArray> {header + "arp who-has 192.168.0.300 tell 192.168.0.300\n"} << QList<bool> {false}
            << QList<Item> {};
    QTest::newRow("nothing after who-has")
            << QList<QByteArray> {header + "arp who-has\n"} << QList<bool> {false} << QList<Item> {};
    QTest::newRow("newer request form")
            << QList<QByteArray> {header +
                                  "Ethernet (len 6), IPv4 (len 4), Request who-has 192.168.0.10 "
                                  "(ff:ff:ff:ff:ff:ff) tell 192.168.0.10, length 28\n"}
            << QList<bool> {false} << QList<Item> {};
    QTest::newRow("in two pieces") << QList<QByteArray> {header + "arp who", "-has 192.168.0.10 tell 192.168.0.10\n"}
                                   << QList<bool> {false, true} << QList<Item> {first};
    QTest::newRow("in three pieces, the last a lone line feed")
            << QList<QByteArray> {header + "arp who", "-has 192.168.0.10 tell 192.168.0.10", "\n"}
            << QList<bool> {false, true, true} << QList<Item> {first};
    QTest::newRow("rejected line does not linger")
            << QList<QByteArray> {header + "arp who-has 10.0.0.5 tell 0.0.0.0\n", example} << QList<bool> {false, true}
            << QList<Item> {first};
    QTest::newRow("lone line feeds") << QList<QByteArray> {"\n", "\n", example} << QList<bool> {false, false, true}
                                     << QList<Item> {first};
}

void TestController::parseLine()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QList<bool>, results);
    QFETCH(QList<Item>, items);

    Controller controller;
    ItemRecorder recorder(&controller);
    for (int i = 0; i < pieces.size(); ++i)
        QCOMPARE(parse(controller, pieces.at(i)), results.at(i));
    QCOMPARE(recorder.items, items);
    QCOMPARE(controller.sensorList.size(), items.isEmpty() ? 0 : 1);
    QCOMPARE(controller.lineBuffer, QByteArray());
    QCOMPARE(log->linesStartingWith(QStringLiteral("[CONTROLLER] New Entry")).size(), items.isEmpty() ? 0 : 1);
}

// Entry numbers have more than one digit; an update touches only its own entry.
void TestController::twelveDevicesAndMore()
{
    Controller controller;
    ItemRecorder recorder(&controller);
    const int devices = 25;
    for (int i = 0; i < devices; ++i)
        announce(controller, numberedMac(i), QStringLiteral("10.0.0.%1").arg(i + 1));
    QCOMPARE(recorder.items.size(), devices);
    for (int i = 0; i < devices; ++i) {
        QCOMPARE(recorder.items.at(i),
                 Item(Controller::ITEM_NEW_DEVICE, entry(i, numberedMac(i), QStringLiteral("10.0.0.%1").arg(i + 1))));
        QCOMPARE(controller.sensorIndex.value(numberedMac(i)), i);
    }

    recorder.items.clear();
    announce(controller, numberedMac(1), QStringLiteral("10.0.1.2"));
    announce(controller, numberedMac(11), QStringLiteral("10.0.0.12"));
    QCOMPARE(recorder.items, QList<Item> {Item(Controller::ITEM_UPDATED_DEVICE, entry(1, numberedMac(1), "10.0.1.2"))});
    QCOMPARE(controller.sensorList.at(1)->getIp(), QStringLiteral("10.0.1.2"));
    QCOMPARE(controller.sensorList.at(11)->getIp(), QStringLiteral("10.0.0.12"));
    QCOMPARE(log->linesStartingWith(QStringLiteral("[CONTROLLER] Updated Entry")),
             QStringList {
                     QStringLiteral("[CONTROLLER] Updated Entry : \"%1\"").arg(entry(1, numberedMac(1), "10.0.1.2"))});
}

void TestController::configChangedMarksTheEntry()
{
    Controller controller;
    ItemRecorder recorder(&controller);
    for (int i = 0; i < 5; ++i)
        announce(controller, numberedMac(i), QStringLiteral("10.0.0.%1").arg(i + 1));
    recorder.items.clear();

    controller.sensorEventConfigChanged(numberedMac(3));
    QCOMPARE(recorder.items,
             QList<Item> {
                     Item(Controller::ITEM_CHANGED_DEVICE, entry(3, numberedMac(3), "10.0.0.4") + " - scan required")});
}

void TestController::configChangedForUnknownDevices()
{
    Controller controller;
    ItemRecorder recorder(&controller);
    announce(controller, numberedMac(0), QStringLiteral("10.0.0.1"));
    announce(controller, numberedMac(1), QStringLiteral("10.0.0.2"));
    controller.mainWindowCmdHandler(Controller::CMD_CLEAR_DEVICES, QString());
    announce(controller, numberedMac(2), QStringLiteral("10.0.0.3"));
    recorder.items.clear();

    controller.sensorEventConfigChanged(QStringLiteral("00:99:99:99:99:99"));
    // Left in the map by the clear: position 1 is gone, position 0 now holds another device.
    controller.sensorEventConfigChanged(numberedMac(1));
    controller.sensorEventConfigChanged(numberedMac(0));
    QCOMPARE(recorder.items, QList<Item> {});
}

// The device object keeps its old address until the device announces the new
// one after its reboot: the entry is updated and shown as usual again.
void TestController::announcementAfterConfigChange()
{
    Controller controller;
    ItemRecorder recorder(&controller);
    announce(controller, deviceMac, QStringLiteral("192.168.0.10"));
    controller.sensorEventConfigChanged(deviceMac);
    announce(controller, deviceMac, QStringLiteral("10.1.2.3"));
    QCOMPARE(recorder.items,
             (QList<Item> {
                     Item(Controller::ITEM_NEW_DEVICE, entry(0, deviceMac, "192.168.0.10")),
                     Item(Controller::ITEM_CHANGED_DEVICE, entry(0, deviceMac, "192.168.0.10") + " - scan required"),
                     Item(Controller::ITEM_UPDATED_DEVICE, entry(0, deviceMac, "10.1.2.3"))}));
}

void TestController::clearStartsNumberingAgain()
{
    Controller controller;
    ItemRecorder recorder(&controller);
    announce(controller, numberedMac(0), QStringLiteral("10.0.0.1"));
    announce(controller, numberedMac(1), QStringLiteral("10.0.0.2"));
    const QPointer<Sensor> firstDevice = controller.sensorList.at(0);
    controller.mainWindowCmdHandler(Controller::CMD_SELECT_DEVICE, entry(1, numberedMac(1), "10.0.0.2"));
    QCOMPARE(controller.selectedIndex, 1);
    recorder.items.clear();

    controller.mainWindowCmdHandler(Controller::CMD_CLEAR_DEVICES, QString());
    QVERIFY(recorder.items.isEmpty());
    QVERIFY(controller.sensorList.isEmpty());
    QVERIFY(firstDevice.isNull());
    QCOMPARE(controller.selectedIndex, -1);

    announce(controller, numberedMac(1), QStringLiteral("10.0.0.2"));
    QCOMPARE(recorder.items, QList<Item> {Item(Controller::ITEM_NEW_DEVICE, entry(0, numberedMac(1), "10.0.0.2"))});
}

void TestController::eventWithoutLineIsIgnored()
{
    Controller controller;
    ItemRecorder recorder(&controller);
    controller.windumpEventHandler(0);
    controller.windumpEventHandler(-1);
    QVERIFY(recorder.items.isEmpty());
    QVERIFY(log->linesStartingWith(QStringLiteral("[CONTROLLER] Event")).isEmpty());
}

void TestController::loadRecord(Controller &controller, const QByteArray &content)
{
    const QString path = folder->filePath(QStringLiteral("record.log"));
    QVERIFY(writeFile(path, content));
    controller.mainWindowCmdHandler(Controller::CMD_LOAD_DEVICE, path);
}

void TestController::loadDevice_data()
{
    QTest::addColumn<QByteArray>("listedBefore"); // an announcement, or nothing
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QList<Item>>("items");
    QTest::addColumn<QStringList>("warnings");

    const QByteArray record = deviceMac.toUtf8() + " 192.168.0.10 255.255.255.0 0.0.0.0 \r\n\n";
    QTest::newRow("new device") << QByteArray() << record
                                << QList<Item> {Item(Controller::ITEM_NEW_DEVICE, entry(0, deviceMac, "192.168.0.10"))}
                                << QStringList();
    QTest::newRow("listed with the same address")
            << announcement(deviceMac, "192.168.0.10") << record << QList<Item> {} << QStringList();
    QTest::newRow("listed with another address")
            << announcement(deviceMac, "192.168.0.99") << record
            << QList<Item> {Item(Controller::ITEM_UPDATED_DEVICE, entry(0, deviceMac, "192.168.0.10"))}
            << QStringList();
    QTest::newRow("MAC and address only")
            << QByteArray() << deviceMac.toUtf8() + " 192.168.0.10"
            << QList<Item> {Item(Controller::ITEM_NEW_DEVICE, entry(0, deviceMac, "192.168.0.10"))} << QStringList();
    // Every refusal says why (the start of each warning is compared).
    const QString notRecord = QStringLiteral("Cannot load device: the file ");
    QTest::newRow("a single word") << QByteArray() << QByteArray("b4b52f839158\n") << QList<Item> {}
                                   << QStringList {notRecord};
    QTest::newRow("empty file") << QByteArray() << QByteArray() << QList<Item> {} << QStringList {notRecord};
    QTest::newRow("address refused")
            << QByteArray() << deviceMac.toUtf8() + " 192.168.0 255.255.255.0 0.0.0.0 \r\n\n"
            << QList<Item> {}
            << QStringList {"Cannot load device: The IP address \"192.168.0\" is not an IPv4 address."};
    QTest::newRow("gateway typo") << QByteArray() << deviceMac.toUtf8() + " 192.168.0.10 255.255.255.0 192.168.0.l \r\n"
                                  << QList<Item> {}
                                  << QStringList {
                                             "Cannot load device: The gateway \"192.168.0.l\" is not an IPv4 address."};
    QTest::newRow("mask with a hole") << QByteArray() << deviceMac.toUtf8() + " 192.168.0.10 255.0.255.0 0.0.0.0 \r\n"
                                      << QList<Item> {}
                                      << QStringList {"Cannot load device: The subnet mask 255.0.255.0 is not valid"};
    QTest::newRow("MAC of letters") << QByteArray() << QByteArray("ZZ:ZZ 192.168.0.10 255.255.255.0 0.0.0.0 \r\n")
                                    << QList<Item> {}
                                    << QStringList {"Cannot load device: \"ZZ:ZZ\" is not a MAC address"};
    QTest::newRow("MAC as a path") << QByteArray() << QByteArray("../../etc/passwd 192.168.0.10\n") << QList<Item> {}
                                   << QStringList {"Cannot load device: \"../../etc/passwd\" is not a MAC address"};
    QTest::newRow("HTML") << QByteArray() << QByteArray("<html><body>00:11:22:33:44:55 192.168.0.10</body></html>")
                          << QList<Item> {} << QStringList {"Cannot load device: \"<html><body>00:11:22:33:44:55\""};
    QTest::newRow("3000 characters") << QByteArray() << QByteArray(3000, 'a') + " 192.168.0.10" << QList<Item> {}
                                     << QStringList {notRecord};
}

void TestController::loadDevice()
{
    QFETCH(QByteArray, listedBefore);
    QFETCH(QByteArray, record);
    QFETCH(QList<Item>, items);
    QFETCH(QStringList, warnings);

    Controller controller;
    MessageReceiver receiver;
    connect(&controller, &Controller::sigMessageToUpperLayer, &receiver, &MessageReceiver::messageFromLowerLayer);
    if (!listedBefore.isEmpty())
        QVERIFY(parse(controller, listedBefore));
    ItemRecorder recorder(&controller);
    loadRecord(controller, record);
    QCOMPARE(recorder.items, items);
    QStringList shown;
    for (const MessageReceiver::Message &message : qAsConst(receiver.messages)) {
        QCOMPARE(message.first, 1);
        shown << message.second;
    }
    QCOMPARE(shown.size(), warnings.size());
    for (int i = 0; i < shown.size(); ++i)
        QVERIFY2(shown.at(i).startsWith(warnings.at(i)), qPrintable(shown.at(i)));
}

// What a device window wrote is loaded back into the list as the same device.
void TestController::loadDeviceWrittenByItsWindow()
{
    {
        Sensor device(QStringLiteral("00:11:22:33:44:55"), nullptr);
        QVERIFY(device.setNewIpParameters(QStringLiteral("10.20.30.40"), QStringLiteral("255.255.0.0"),
                                          QStringLiteral("10.20.0.1")));
        device.logNewConfig();
    }
    Controller controller;
    ItemRecorder recorder(&controller);
    controller.mainWindowCmdHandler(Controller::CMD_LOAD_DEVICE, folder->filePath(QStringLiteral("001122334455.log")));
    QCOMPARE(recorder.items,
             QList<Item> {Item(Controller::ITEM_NEW_DEVICE, entry(0, "00:11:22:33:44:55", "10.20.30.40"))});

    // A path that names no file loads nothing and says so.
    recorder.items.clear();
    QSignalSpy messages(&controller, &Controller::sigMessageToUpperLayer);
    controller.mainWindowCmdHandler(Controller::CMD_LOAD_DEVICE, folder->filePath(QStringLiteral("missing.log")));
    QVERIFY(recorder.items.isEmpty());
    QCOMPARE(messages.count(), 1);
    QVERIFY(messages.at(0).at(1).toString().endsWith(QLatin1String("missing.log cannot be read.")));
}

// The record is only read: a write-protected one (an archive, a read-only
// medium) loads like any other.
void TestController::loadDeviceFromReadOnlyFile()
{
    const QString path = folder->filePath(QStringLiteral("archived.log"));
    QVERIFY(writeFile(path, deviceMac.toUtf8() + " 192.168.0.10 255.255.255.0 0.0.0.0 \r\n\n"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    Controller controller;
    ItemRecorder recorder(&controller);
    {
        const FilePermissionsApply permissionsApply;
        controller.mainWindowCmdHandler(Controller::CMD_LOAD_DEVICE, path);
    }
    QCOMPARE(recorder.items, QList<Item> {Item(Controller::ITEM_NEW_DEVICE, entry(0, deviceMac, "192.168.0.10"))});
}

void TestController::macFilter_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("filter");

    const QByteArray untouched = "untouched";
    QTest::newRow("no config.xml") << false << QByteArray() << false << untouched;
    QTest::newRow("empty config.xml") << true << QByteArray() << false << untouched;
    QTest::newRow("no element") << true << QByteArray("<config>\n  <other>00:11</other>\n</config>\n") << false
                                << untouched;
    QTest::newRow("three-byte prefix") << true << QByteArray("<macfilter>00:11:22</macfilter>") << true
                                       << QByteArray("((ether[6:1]==0x00&&ether[7:1]==0x11&&ether[8:1]==0x22))");
    QTest::newRow("two elements in file order")
            << true
            << QByteArray("<config>\n  <macfilter>00:11:22</macfilter>\n  <name>x</name>\n"
                          "  <macfilter>00:33</macfilter>\n</config>\n")
            << true
            << QByteArray("((ether[6:1]==0x00&&ether[7:1]==0x11&&ether[8:1]==0x22)||(ether[6:1]==0x00&&ether[7:1]=="
                          "0x33))");
    QTest::newRow("six fields")
            << true << QByteArray("<macfilter>00:11:22:33:44:55</macfilter>") << true
            << QByteArray("((ether[6:1]==0x00&&ether[7:1]==0x11&&ether[8:1]==0x22&&ether[9:1]==0x33&&ether[10:1]=="
                          "0x44&&ether[11:1]==0x55))");
    QTest::newRow("seven fields skipped")
            << true << QByteArray("<macfilter>00:11:22:33:44:55:66</macfilter>") << false << untouched;
    QTest::newRow("empty and headless elements skipped")
            << true << QByteArray("<macfilter></macfilter><macfilter>:11</macfilter><macfilter>0a</macfilter>") << true
            << QByteArray("((ether[6:1]==0x0a))");
    QTest::newRow("unclosed last element") << true << QByteArray("<macfilter>00:33</macfilter>\n<macfilter>00:44\n")
                                           << true << QByteArray("((ether[6:1]==0x00&&ether[7:1]==0x33))");
    QTest::newRow("several on one line, one twice")
            << true << QByteArray("<macfilter>01</macfilter><macfilter>02</macfilter><macfilter>01</macfilter>") << true
            << QByteArray("((ether[6:1]==0x01)||(ether[6:1]==0x02)||(ether[6:1]==0x01))");
    QTest::newRow("tags in other case ignored")
            << true << QByteArray("<MacFilter>00:11</MacFilter>") << false << untouched;
}

void TestController::macFilter()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, content);
    QFETCH(bool, result);
    QFETCH(QByteArray, filter);

    if (fileExists)
        QVERIFY(writeFile(QStringLiteral("config.xml"), content));
    Controller controller;
    QByteArray generated("untouched");
    QCOMPARE(controller.windumpGenerateMacFilter(&generated), result);
    QCOMPARE(generated, filter);

    QStringList expectedLog;
    if (!fileExists)
        expectedLog << QStringLiteral("[CONTROLLER] config.xml not found");
    if (result)
        expectedLog << QStringLiteral("[CONTROLLER] Windump filter : \"%1\"").arg(QString::fromUtf8(filter));
    QCOMPARE(log->linesStartingWith(QStringLiteral("[CONTROLLER]")), expectedLog);
}

// config.xml is only read: a write-protected one still gives the filter.
void TestController::macFilterFromReadOnlyConfig()
{
    QVERIFY(writeFile(QStringLiteral("config.xml"), "<macfilter>00:11:22</macfilter>"));
    QVERIFY(QFile::setPermissions(QStringLiteral("config.xml"),
                                  QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    Controller controller;
    QByteArray generated;
    const FilePermissionsApply permissionsApply;
    QVERIFY(controller.windumpGenerateMacFilter(&generated));
    QCOMPARE(generated, QByteArray("((ether[6:1]==0x00&&ether[7:1]==0x11&&ether[8:1]==0x22))"));
}

void TestController::macFilterFromUnreadableConfig()
{
    QVERIFY(writeFile(QStringLiteral("config.xml"), "<macfilter>00:11:22</macfilter>"));
    QVERIFY(QFile::setPermissions(QStringLiteral("config.xml"), QFileDevice::WriteOwner));
    Controller controller;
    QByteArray generated("untouched");
    const FilePermissionsApply permissionsApply;
    QVERIFY(!controller.windumpGenerateMacFilter(&generated));
    QCOMPARE(generated, QByteArray("untouched"));
    QCOMPARE(log->linesStartingWith(QStringLiteral("[CONTROLLER]")),
             QStringList {QStringLiteral("[CONTROLLER] config.xml not found")});
}

void TestController::scanThroughWrapper_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("filter");

    QTest::newRow("without config.xml") << QByteArray() << "arp";
    QTest::newRow("with a prefix") << QByteArray("<macfilter>00:11:22</macfilter>")
                                   << "arp&&((ether[6:1]==0x00&&ether[7:1]==0x11&&ether[8:1]==0x22))";
}

// SCAN with the real capture wrapper: the filter reaches the capture program,
// and its lines, one of them split across two reads, reach the device list.
void TestController::scanThroughWrapper()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, filter);

    if (!config.isEmpty())
        QVERIFY(writeFile(QStringLiteral("config.xml"), config));
    QVERIFY(QFile::link(QStringLiteral(CAPTURE_DOUBLE), QStringLiteral("WinDump.exe")));
    QVERIFY(writeFile(QStringLiteral("listing.txt"), "1.eth0 (Ethernet)\n2.lo (Loopback)\n"));
    QByteArray script;
    for (int i = 0; i < 12; ++i)
        script += "write " + announcement(numberedMac(i), QStringLiteral("10.0.0.%1").arg(i + 1)).replace("\n", "\\n") +
                "\n";
    const QByteArray split = announcement(deviceMac, "192.168.0.10");
    const int cut = split.indexOf("who") + 3;
    script += "write " + split.left(cut) + "\nawait go\nwrite " + split.mid(cut).replace("\n", "\\n") + "\n";
    QVERIFY(writeFile(QStringLiteral("script.txt"), script));

    Controller controller;
    ItemRecorder recorder(&controller);
    MessageReceiver receiver;
    connect(&controller, &Controller::sigMessageToUpperLayer, &receiver, &MessageReceiver::messageFromLowerLayer);
    controller.start();
    QTRY_COMPARE(log->linesStartingWith(QStringLiteral("[WINDUMP] Set path")).size(), 1);
    controller.mainWindowCmdHandler(Controller::CMD_SELECT_INTERFACE, QStringLiteral("lo"));
    QCOMPARE(controller.interfaceName, QStringLiteral("lo"));
    controller.mainWindowCmdHandler(Controller::CMD_START_SCAN, QString());
    QCOMPARE(receiver.messages,
             QList<MessageReceiver::Message> {
                     MessageReceiver::Message(2, "Scanning started, please reboot the device")});

    QTRY_COMPARE(recorder.items.size(), 12);
    QFile arguments(QStringLiteral("script.txt.args"));
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(arguments.readAll()), QStringLiteral("-e\n-vv\n-n\n-i 2\n-l\n%1\n").arg(filter));
    for (int i = 0; i < 12; ++i)
        QCOMPARE(recorder.items.at(i),
                 Item(Controller::ITEM_NEW_DEVICE, entry(i, numberedMac(i), QStringLiteral("10.0.0.%1").arg(i + 1))));

    // The first piece of the split line is stored and parsed, but lists nothing yet.
    QTRY_VERIFY(controller.lineBuffer.endsWith("who"));
    QCOMPARE(recorder.items.size(), 12);
    QVERIFY(writeFile(QStringLiteral("go"), QByteArray()));
    QTRY_COMPARE(recorder.items.size(), 13);
    QCOMPARE(recorder.items.last(), Item(Controller::ITEM_NEW_DEVICE, entry(12, deviceMac, "192.168.0.10")));

    controller.mainWindowCmdHandler(Controller::CMD_STOP_SCAN, QString());
    QTRY_COMPARE(log->lines().count(QStringLiteral("[WINDUMP] Capture not saved !")), 1);
}

QTEST_MAIN(TestController)
#include "tst_devicelist.moc"
