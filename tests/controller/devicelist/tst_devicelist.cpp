// The device list: capture lines parsed into device entries, updates, the
// "scan required" mark, the wait for a written device's reboot, addresses no device has, entries that share an
// address, the list's limit, clearing, File > Load Device, the MAC prefix
// filter from config.xml, and scans through the real capture wrapper with a
// scripted capture program (one that ends by itself, an interface changed
// while scanning, one capture after another).
#include "capturefilter.h"
#include "capturelines.h"
#include "controller.h"
#include "controllerprobe.h"
#include "deviceentry.h"
#include "ipparameters.h"
#include "itemrecorder.h"
#include "logcapture.h"
#include "messagereceiver.h"
#include "messages.h"
#include "netsh.h"
#include "sensor.h"
#include "sensortesthelpers.h"
#include "sensorwindow.h"
#include "testfiles.h"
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

// Written in lower case with colons, the form in which the capture prints a MAC. Files named after
// this device drop the colons, which is why tests look for b4b52f839158.verify.
const QString deviceMac = QStringLiteral("b4:b5:2f:83:91:58");

// Builds the expected entry text apart from the program's own deviceEntryText(), so a change of
// format there fails the comparisons here. Marks such as " - scan required" are appended by the
// caller. entry(3, mac, ip) begins "3 - MAC ".
QString entry(int position, const QString &mac, const QString &ip)
{
    // The first arg() fills %1; the two-argument arg() then fills %2 and %3 in a single pass, so
    // neither text is searched for further place markers.
    return QStringLiteral("%1 - MAC %2 - IP %3").arg(position).arg(mac, ip);
}

// A device's announcement as the capture program prints it.
QByteArray announcement(const QString &mac, const QString &ip)
{
    // %2 stands twice in the pattern and takes the same address both times. A host that asks for
    // its own address is what makes the line an announcement and not an ordinary request. The line
    // feed at the end belongs to the line as printed.
    return QStringLiteral("08:54:25.767362 %1 > ff:ff:ff:ff:ff:ff, ethertype ARP (0x0806), length 42: arp who-has %2 "
                          "tell %2\n")
            .arg(mac, ip)
            .toUtf8();
}

// Gives a series of distinct MACs that differ in the last group. The number is written in
// lower-case hexadecimal padded to two digits: 7 gives 07, 11 gives 0b, 24 gives 18. It must stay
// within 0 to 255, since 256 would give three digits and no MAC.
QString numberedMac(int number)
{
    return QStringLiteral("00:11:22:00:00:%1").arg(number, 2, 16, QLatin1Char('0'));
}

// Root opens any file whatever its permissions. While this object lives the
// calling thread (capabilities belong to threads) gives up that right, so that
// a read-only or unreadable file is what it is for a user; it takes it back
// afterwards. Without root it changes nothing.
class FilePermissionsApply
{
public:
    // Reads the thread's capabilities, then takes two of them out of the effective set. If the
    // reading fails the constructor returns with changed still false, and the destructor then
    // leaves the thread as it is.
    FilePermissionsApply()
    {
        // The version has to be set before the first call, as it tells the kernel how many data
        // elements follow. The pid stays 0 from the initializer, which means the calling thread.
        header.version = _LINUX_CAPABILITY_VERSION_3;
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): syscall is the only way to capget without libcap
        if (::syscall(SYS_capget, &header, saved.data()) != 0)
            return;
        // The change is made on a copy, because saved has to keep the original sets for the
        // destructor.
        Capabilities reduced = saved;
        // Both bits lie in the first element: capabilities 1 and 2 give the mask 0x6. Both have to
        // go, since either one alone still lets root read a file without read permission. The
        // permitted set is left alone; without it the destructor could not raise the rights again.
        reduced[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): syscall is the only way to capset without libcap
        changed = ::syscall(SYS_capset, &header, reduced.data()) == 0;
    }
    // Restores the saved sets, but only after a successful reduction. It has to run on the thread
    // that ran the constructor, which holds as long as the object is a local variable.
    ~FilePermissionsApply()
    {
        if (changed) {
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): syscall is the only way to capset without libcap
            ::syscall(SYS_capset, &header, saved.data());
        }
    }
    // Copying is forbidden because the first copy to be destroyed would give the rights back while
    // the other still counts on their absence.
    FilePermissionsApply(const FilePermissionsApply &) = delete;
    FilePermissionsApply &operator=(const FilePermissionsApply &) = delete;

private:
    // Version 3 of the interface takes two of these: capabilities 0-31 and 32-63.
    using Capabilities = std::array<__user_cap_data_struct, 2>;

    // Kept as a member because the destructor makes its call with the same version and pid.
    __user_cap_header_struct header {};
    Capabilities saved {};
    bool changed = false;
};

// A Controller with what it tells the main window recorded: items, messages
// and verifications.
struct WatchedController
{
    // The connection is made in the constructor body, when controller and receiver both exist
    // already.
    WatchedController()
    {
        QObject::connect(&controller, &Controller::sigMessageToUpperLayer, &receiver,
                         &MessageReceiver::messageFromLowerLayer);
    }

    // Declared first on purpose: recorder and verified take its address in their initializers.
    // Members are destroyed in reverse order, so the observers are gone before the Controller they
    // watch.
    Controller controller;
    ItemRecorder recorder {&controller};
    MessageReceiver receiver;
    // Records one row per verification: the MAC, whether the device matched, and the detail text.
    // Tests compare the whole row with a QVariantList.
    QSignalSpy verified {&controller, &Controller::sigDeviceVerified};
};

} // namespace

// Qt Test runs the private slots in the order of declaration and takes the rows of a test from the
// slot of the same name ending in _data. init() and cleanup() run around each row, so a row starts
// with an empty log and an empty working folder. Relative file names in the tests, such as
// config.xml and script.txt, depend on that folder being the current one.
class TestDeviceList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void entryNumber_data();
    void entryNumber();
    void entryTextAndItsNumber();
    void parseLine_data();
    void parseLine();
    void addressesNoDeviceHas_data();
    void addressesNoDeviceHas();
    void sharedAddress_data();
    void sharedAddress();
    void listLimit();
    void twelveDevicesAndMore();
    void configChangedMarksTheEntry();
    void configChangedForUnknownDevices();
    void announcementAfterConfigChange();
    void announcedAddressIsAMismatch_data();
    void announcedAddressIsAMismatch();
    void verificationWaitEnds_data();
    void verificationWaitEnds();
    void recordIsNoAnnouncement();
    void verificationRefused_data();
    void verificationRefused();
    void scanStartedAgainForVerification();
    void configureKeepsVerificationWaits();
    void clearStartsNumberingAgain();
    void eventWithoutLineIsIgnored();
    void loadDevice_data();
    void loadDevice();
    void loadDeviceWrittenByItsWindow();
    void loadDeviceFromReadOnlyFile();
    void macFilter_data();
    void macFilter();
    void macFilterTellsWhatItLeavesOut_data();
    void macFilterTellsWhatItLeavesOut();
    void macFilterFromReadOnlyConfig();
    void macFilterFromUnreadableConfig();
    void scanThroughWrapper_data();
    void scanThroughWrapper();
    void scanEndingByItself();
    void interfaceChangedWhileScanning();
    void unfinishedLineOfOneScanJoinsNothing();
    void chooseInterface_data();
    void chooseInterface();
    void listDeviceNamedByCommandLine();

private:
    // A Controller whose capture wrapper has its folder and the interface lo
    // (listed as capture device number), with the scripted capture program.
    void startController(Controller &controller, int number);
    // Turns capture output into one "write" command of the script. The script is read line by
    // line, so a line feed inside the text is written as a backslash and an n, and the real one
    // ends the command. Text without a line feed makes the capture program print an unfinished
    // line. The copy is needed because replace() changes its object.
    static QByteArray scriptLine(const QByteArray &text)
    {
        return "write " + QByteArray(text).replace("\n", "\\n") + "\n";
    }
    // Hands the bytes directly to the Controller's line parser, so no capture program or running
    // scan is needed. The result is the parser's own, for tests that expect refusals.
    bool parse(Controller &controller, const QByteArray &line)
    {
        return ControllerProbe::captureLines(controller).parseLine(line);
    }
    // For announcements that must be accepted. A failing QVERIFY here marks the test as failed but
    // returns only from this helper, so the calling test still runs its next statement. Where a
    // refusal is expected, use parse().
    void announce(Controller &controller, const QString &mac, const QString &ip)
    {
        QVERIFY(ControllerProbe::captureLines(controller).parseLine(announcement(mac, ip)));
    }
    void loadRecord(Controller &controller, const QByteArray &content);

    // Held by pointer so that capturing starts in initTestCase() and ends in cleanupTestCase(),
    // not with the life of the test object. It is shared by the tests and emptied in init().
    std::unique_ptr<LogCapture> log;
    // Replaced in init() and released in cleanup(), which deletes the folder with whatever the
    // test wrote into it.
    std::unique_ptr<QTemporaryDir> folder;
    // The folder the test program was started in, to which cleanup() returns before the temporary
    // one is deleted.
    QString previousFolder;
};

void TestDeviceList::initTestCase()
{
    // Devices get windows, as in the program with windows.
    Sensor::setWindowFactory(SensorWindow::create);
    log = std::make_unique<LogCapture>();
    // Has to be read before the first init(), which changes the current folder.
    previousFolder = QDir::currentPath();
    // Set once for the whole run, as it is a static setting and not one of a single Controller.
    Netsh::setInterpreterProgram(QStringLiteral(MIRALTO_RUN_DIR "/cmd"));
}

void TestDeviceList::cleanupTestCase()
{
    log.reset();
}

// Every test works in a fresh working folder: config.xml and device log files.
void TestDeviceList::init()
{
    // Tests count log lines exactly, for instance one "[WINDUMP] Set path" line, so lines left
    // from the test before would spoil the counts or end a wait too early.
    log->clear();
    folder = std::make_unique<QTemporaryDir>();
    // Checked before the folder is entered, so that a test without a temporary folder fails here
    // and does not write its files into the folder the program was started in.
    QVERIFY(folder->isValid());
    QVERIFY(QDir::setCurrent(folder->path()));
}

void TestDeviceList::cleanup()
{
    // The process leaves the folder before it is deleted; otherwise its current folder would no
    // longer exist and relative paths would fail from then on.
    QDir::setCurrent(previousFolder);
    folder.reset();
}

void TestDeviceList::entryNumber_data()
{
    // The number counts when it stands at the very start and is followed by a blank or by the end
    // of the text: "7" is read, "12a" and " 12" are not.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("number");

    // clang-format off
    QTest::newRow("first entry")         << entry(0, deviceMac, "192.168.0.10")                               << true  << 0;
    QTest::newRow("several digits")      << entry(12, deviceMac, "192.168.0.10")                              << true  << 12;
    QTest::newRow("with a mark")         << entry(3, deviceMac, "10.0.0.1") + " - scan required"              << true  << 3;
    QTest::newRow("number alone")        << "7"                                                               << true  << 7;
    QTest::newRow("empty")               << ""                                                                << false << 0;
    QTest::newRow("leading blank")       << " 12 - MAC b4:b5:2f:83:91:58 - IP 10.0.0.1"                       << false << 0;
    QTest::newRow("no number")           << "- MAC b4:b5:2f:83:91:58 - IP 10.0.0.1"                           << false << 0;
    QTest::newRow("letter after digits") << "12a - MAC b4:b5:2f:83:91:58 - IP 10.0.0.1"                       << false << 0;
    // 99999999999 is above 2147483647, the largest int. It must be refused as a whole, not cut
    // down to some other entry's number.
    QTest::newRow("beyond int")          << "99999999999 - MAC b4:b5:2f:83:91:58 - IP 10.0.0.1"               << false << 0;
    // clang-format on
}

// The number the main window and the Controller read back from an entry text.
void TestDeviceList::entryNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    QFETCH(int, number);

    // Rows that are refused expect the number 0, which is the value read starts with.
    int read = 0;
    QCOMPARE(deviceEntryNumber(text, &read), found);
    QCOMPARE(read, number);
}

// Ties the program's two functions together: the text one of them writes must be readable by the
// other. The literal in the comparison also fixes the format that the entry() helper repeats.
void TestDeviceList::entryTextAndItsNumber()
{
    const QString text = deviceEntryText(12, deviceMac, QStringLiteral("192.168.0.10"));
    QCOMPARE(text, QStringLiteral("12 - MAC b4:b5:2f:83:91:58 - IP 192.168.0.10"));
    // Starts at -1, which is no entry number, so the comparison with 12 shows that the function
    // really stored its result.
    int number = -1;
    QVERIFY(deviceEntryNumber(text, &number));
    QCOMPARE(number, 12);
}

// A row holds the pieces given to the parser one after the other, one expected result per piece,
// and the items reported over the whole row. Result and items are separate matters: a repeated
// announcement is accepted but reports nothing, because the entry does not change.
void TestDeviceList::parseLine_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QList<bool>>("results");
    QTest::addColumn<QList<Item>>("items");

    const QByteArray example = announcement(deviceMac, "192.168.0.10");
    // The part of a line before the ARP text. Rows that add their own ending to it differ from a
    // good announcement in that ending alone.
    const QByteArray header = "08:54:25.767362 " + deviceMac.toUtf8() +
            " > ff:ff:ff:ff:ff:ff, ethertype ARP (0x0806), "
            "length 42: ";
    const Item first(Controller::ITEM_NEW_DEVICE, entry(0, deviceMac, "192.168.0.10"));
    // The entry of a device that was listed from traffic other than an announcement; its text
    // carries the mark " - heard".
    const auto heard = [](const QString &ip) {
        return Item(Controller::ITEM_NEW_DEVICE, entry(0, deviceMac, ip) + QStringLiteral(" - heard"));
    };

    QTest::newRow("announcement") << QList<QByteArray> {example} << QList<bool> {true} << QList<Item> {first};
    // Without -n style output the capture may add the vendor in brackets after the MAC and print
    // Broadcast for the destination. Both forms must give the same entry as the plain line.
    QTest::newRow("announcement with vendor and broadcast names")
            << QList<QByteArray> {"08:54:25.767362 b4:b5:2f:83:91:58 (oui Unknown) > Broadcast, ethertype ARP "
                                  "(0x0806), "
                                  "length 42: arp who-has 192.168.0.10 tell 192.168.0.10\n"}
            << QList<bool> {true} << QList<Item> {first};
    // Two results but one item: the second announcement finds the MAC listed at the same address
    // and leaves the entry alone.
    QTest::newRow("the same again") << QList<QByteArray> {example, example} << QList<bool> {true, true}
                                    << QList<Item> {first};
    // The MAC is what identifies a device. A new address therefore updates entry 0 and does not
    // create entry 1.
    QTest::newRow("new address")
            << QList<QByteArray> {example, announcement(deviceMac, "192.168.0.11")} << QList<bool> {true, true}
            << QList<Item> {first, Item(Controller::ITEM_UPDATED_DEVICE, entry(0, deviceMac, "192.168.0.11"))};
    // No announcement, but the device talks: it is listed as heard.
    QTest::newRow("asked address only begins the sender's")
            << QList<QByteArray> {header + "arp who-has 192.168.0.1 tell 192.168.0.10\n"} << QList<bool> {true}
            << QList<Item> {heard("192.168.0.10")};
    // A host at 12.0.0.1 asking for its neighbour 2.0.0.1 is no announcement.
    QTest::newRow("asked address only ends the sender's")
            << QList<QByteArray> {header + "arp who-has 2.0.0.1 tell 12.0.0.1\n"} << QList<bool> {true}
            << QList<Item> {heard("12.0.0.1")};
    QTest::newRow("asked address not given again")
            << QList<QByteArray> {header + "arp who-has 192.168.0.10 tell 192.168.0.1\n"} << QList<bool> {true}
            << QList<Item> {heard("192.168.0.1")};
    QTest::newRow("probe from 0.0.0.0") << QList<QByteArray> {header + "arp who-has 10.0.0.5 tell 0.0.0.0\n"}
                                        << QList<bool> {false} << QList<Item> {};
    // In a reply the address stands before "is-at". It shows that the device talks, but it is no
    // announcement, hence the heard mark.
    QTest::newRow("reply") << QList<QByteArray> {header + "arp reply 192.168.0.10 is-at b4:b5:2f:83:91:58\n"}
                           << QList<bool> {true} << QList<Item> {heard("192.168.0.10")};
    QTest::newRow("reply without is-at") << QList<QByteArray> {header + "arp reply 192.168.0.10\n"}
                                         << QList<bool> {false} << QList<Item> {};
    QTest::newRow("request without tell")
            << QList<QByteArray> {header + "arp who-has 192.168.0.1\n"} << QList<bool> {false} << QList<Item> {};
    QTest::newRow("heard sender no device's address")
            << QList<QByteArray> {header + "arp who-has 192.168.0.1 tell 224.0.0.1\n"} << QList<bool> {false}
            << QList<Item> {};
    // Only an announcement moves a listed device.
    QTest::newRow("announced, then heard elsewhere")
            << QList<QByteArray> {example, header + "arp who-has 192.168.0.1 tell 192.168.0.11\n"}
            << QList<bool> {true, false} << QList<Item> {first};
    QTest::newRow("heard, then announced elsewhere")
            << QList<QByteArray> {header + "arp reply 192.168.0.11 is-at b4:b5:2f:83:91:58\n", example}
            << QList<bool> {true, true}
            << QList<Item> {heard("192.168.0.11"),
                            Item(Controller::ITEM_UPDATED_DEVICE,
                                 entry(0, deviceMac, "192.168.0.10") + QStringLiteral(" - heard"))};
    // Without the link-level header the line has no MAC, so there is nothing to identify a device
    // by. The scan passes -e to the capture program to get that header.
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
    // In this form "Request" stands before who-has, and a MAC in brackets follows the asked
    // address. The parser does not take it, even though the asking and asked addresses are the
    // same.
    QTest::newRow("newer request form")
            << QList<QByteArray> {header +
                                  "Ethernet (len 6), IPv4 (len 4), Request who-has 192.168.0.10 "
                                  "(ff:ff:ff:ff:ff:ff) tell 192.168.0.10, length 28\n"}
            << QList<bool> {false} << QList<Item> {};
    // trimmed() removes the line feed. The parser takes a line with or without it, so callers may
    // pass either.
    QTest::newRow("without its line feed")
            << QList<QByteArray> {example.trimmed()} << QList<bool> {true} << QList<Item> {first};
    QTest::newRow("sender field not a MAC")
            << QList<QByteArray> {"08:54:25.767362 b4:b5:2f:83:91:5g > ff:ff:ff:ff:ff:ff, ethertype ARP (0x0806), "
                                  "length 42: arp who-has 192.168.0.10 tell 192.168.0.10\n"}
            << QList<bool> {false} << QList<Item> {};
    // The blanks alone reach the limit and a valid announcement follows them. The piece is refused
    // for its length and is not searched for the good part at its end.
    QTest::newRow("longer than a capture line can be")
            << QList<QByteArray> {QByteArray(Windump::maxLineLength, ' ') + example} << QList<bool> {false}
            << QList<Item> {};
    // Shows that a refused line leaves nothing behind in the parser: the next, complete line gives
    // the same entry as it would alone.
    QTest::newRow("rejected line does not linger")
            << QList<QByteArray> {header + "arp who-has 10.0.0.5 tell 0.0.0.0\n", example} << QList<bool> {false, true}
            << QList<Item> {first};
    QTest::newRow("lone line feeds") << QList<QByteArray> {"\n", "\n", example} << QList<bool> {false, false, true}
                                     << QList<Item> {first};
}

void TestDeviceList::parseLine()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QList<bool>, results);
    QFETCH(QList<Item>, items);

    // Each row gets its own Controller, so numbering begins at 0 and the expected items can name
    // entry 0.
    Controller controller;
    ItemRecorder recorder(&controller);
    for (int i = 0; i < pieces.size(); ++i)
        QCOMPARE(parse(controller, pieces.at(i)), results.at(i));
    QCOMPARE(recorder.items, items);
    // The rows use a single MAC, so a row that reports items must leave exactly one entry, however
    // many updates followed the first item.
    QCOMPARE(controller.listedDevices().size(), items.isEmpty() ? 0 : 1);
    // "New Entry" is logged when a device is added and not when it is updated, so rows with two
    // items still expect one such line.
    QCOMPARE(log->linesStartingWith(QStringLiteral("[CONTROLLER] New Entry")).size(), items.isEmpty() ? 0 : 1);
}

void TestDeviceList::addressesNoDeviceHas_data()
{
    // The rows fall into two groups. The first are well-formed addresses from ranges no device can
    // be given, with both ends of a range where it matters: 224 to 239 is multicast, 240 and above
    // is reserved. The others are texts that are not a plain dotted quad.
    QTest::addColumn<QString>("address");

    QTest::newRow("unspecified") << "0.0.0.0";
    QTest::newRow("this network") << "0.1.2.3";
    QTest::newRow("loopback") << "127.0.0.1";
    QTest::newRow("loopback range") << "127.8.9.10";
    QTest::newRow("broadcast") << "255.255.255.255";
    QTest::newRow("multicast") << "224.0.0.1";
    QTest::newRow("multicast, last") << "239.255.255.250";
    QTest::newRow("reserved") << "240.0.0.1";
    QTest::newRow("link-local") << "169.254.10.20";
    // Some address parsers read a group with a leading zero as octal, so 010 could mean 8 or 10.
    // Such a text is refused and not interpreted.
    QTest::newRow("leading zero") << "010.0.0.1";
    QTest::newRow("leading zero, last group") << "10.0.0.01";
    QTest::newRow("group above 255") << "256.1.1.1";
    QTest::newRow("five groups") << "1.2.3.4.5";
    QTest::newRow("empty group") << "10..0.1";
    QTest::newRow("sign") << "+10.0.0.1";
}

// Neither an announcement nor a loaded record lists an address that cannot be
// a device's, or an address text that is not a plain dotted quad.
void TestDeviceList::addressesNoDeviceHas()
{
    QFETCH(QString, address);

    Controller controller;
    ItemRecorder recorder(&controller);
    // Both ways into the list are tried on the same Controller. The refused announcement leaves
    // the list empty, so a record that was wrongly accepted would show as a new device.
    QVERIFY(!parse(controller, announcement(deviceMac, address)));
    loadRecord(controller, deviceMac.toUtf8() + ' ' + address.toUtf8() + " 255.255.255.0 0.0.0.0 \r\n\n");
    QCOMPARE(recorder.items, QList<Item> {});
    QVERIFY(controller.listedDevices().isEmpty());
}

void TestDeviceList::sharedAddress_data()
{
    // The number before the equals sign chooses the MAC and, as devices first appear in rising
    // order, is also the device's entry number. sharedWith has one text per device: the number of
    // the entry it shares with, or nothing.
    QTest::addColumn<QStringList>("announcements"); // "device number=address"
    QTest::addColumn<QList<Item>>("items");
    QTest::addColumn<QStringList>("sharedWith"); // what each device's Sensor was told

    const QString factory = QStringLiteral("192.168.0.10");
    const QString also = QStringLiteral(" - address also used by entry %1");
    // Device 1 arrives at the address of entry 0. It is listed with its mark at once, and entry 0
    // is updated afterwards, so the item of the arriving device comes before that of the device it
    // meets.
    QTest::newRow("two at the factory address")
            << QStringList {"0=192.168.0.10", "1=192.168.0.10"}
            << QList<Item> {Item(Controller::ITEM_NEW_DEVICE, entry(0, numberedMac(0), factory)),
                            Item(Controller::ITEM_NEW_DEVICE, entry(1, numberedMac(1), factory) + also.arg(0)),
                            Item(Controller::ITEM_UPDATED_DEVICE, entry(0, numberedMac(0), factory) + also.arg(1))}
            << QStringList {"1", "0"};
    // The third device names the lowest entry at the address. Entries 0 and 1 are already marked
    // with each other, so its arrival reports one item and not three.
    QTest::newRow("a third one names the first")
            << QStringList {"0=192.168.0.10", "1=192.168.0.10", "2=192.168.0.10"}
            << QList<Item> {Item(Controller::ITEM_NEW_DEVICE, entry(0, numberedMac(0), factory)),
                            Item(Controller::ITEM_NEW_DEVICE, entry(1, numberedMac(1), factory) + also.arg(0)),
                            Item(Controller::ITEM_UPDATED_DEVICE, entry(0, numberedMac(0), factory) + also.arg(1)),
                            Item(Controller::ITEM_NEW_DEVICE, entry(2, numberedMac(2), factory) + also.arg(0))}
            << QStringList {"1", "0", "0"};
    QTest::newRow("one takes another address")
            << QStringList {"0=192.168.0.10", "1=192.168.0.10", "1=10.0.0.2"}
            << QList<Item> {Item(Controller::ITEM_NEW_DEVICE, entry(0, numberedMac(0), factory)),
                            Item(Controller::ITEM_NEW_DEVICE, entry(1, numberedMac(1), factory) + also.arg(0)),
                            Item(Controller::ITEM_UPDATED_DEVICE, entry(0, numberedMac(0), factory) + also.arg(1)),
                            Item(Controller::ITEM_UPDATED_DEVICE, entry(1, numberedMac(1), "10.0.0.2")),
                            Item(Controller::ITEM_UPDATED_DEVICE, entry(0, numberedMac(0), factory))}
            << QStringList {"", ""};
    // Entries 1 and 2 both named entry 0. Once that one has moved away they have to name each
    // other, 1 naming 2 and 2 naming 1, which costs an update for both.
    QTest::newRow("the first of three leaves")
            << QStringList {"0=192.168.0.10", "1=192.168.0.10", "2=192.168.0.10", "0=10.0.0.1"}
            << QList<Item> {Item(Controller::ITEM_NEW_DEVICE, entry(0, numberedMac(0), factory)),
                            Item(Controller::ITEM_NEW_DEVICE, entry(1, numberedMac(1), factory) + also.arg(0)),
                            Item(Controller::ITEM_UPDATED_DEVICE, entry(0, numberedMac(0), factory) + also.arg(1)),
                            Item(Controller::ITEM_NEW_DEVICE, entry(2, numberedMac(2), factory) + also.arg(0)),
                            Item(Controller::ITEM_UPDATED_DEVICE, entry(0, numberedMac(0), "10.0.0.1")),
                            Item(Controller::ITEM_UPDATED_DEVICE, entry(1, numberedMac(1), factory) + also.arg(2)),
                            Item(Controller::ITEM_UPDATED_DEVICE, entry(2, numberedMac(2), factory) + also.arg(1))}
            << QStringList {"", "2", "1"};
    QTest::newRow("one comes to another's address")
            << QStringList {"0=10.0.0.1", "1=10.0.0.2", "1=10.0.0.1"}
            << QList<Item> {Item(Controller::ITEM_NEW_DEVICE, entry(0, numberedMac(0), "10.0.0.1")),
                            Item(Controller::ITEM_NEW_DEVICE, entry(1, numberedMac(1), "10.0.0.2")),
                            Item(Controller::ITEM_UPDATED_DEVICE, entry(1, numberedMac(1), "10.0.0.1") + also.arg(0)),
                            Item(Controller::ITEM_UPDATED_DEVICE, entry(0, numberedMac(0), "10.0.0.1") + also.arg(1))}
            << QStringList {"1", "0"};
}

// Entries that share an address are marked, both of them, as devices come,
// change address or go; each device's Sensor knows it.
void TestDeviceList::sharedAddress()
{
    QFETCH(QStringList, announcements);
    QFETCH(QList<Item>, items);
    QFETCH(QStringList, sharedWith);

    Controller controller;
    ItemRecorder recorder(&controller);
    for (const QString &announced : qAsConst(announcements))
        announce(controller, numberedMac(announced.section('=', 0, 0).toInt()), announced.section('=', 1));
    QCOMPARE(recorder.items, items);
    QCOMPARE(controller.listedDevices().size(), sharedWith.size());
    // The Sensor keeps the shared entry's number as text. It is compared separately from the items
    // because it is stored apart from the text shown in the list.
    for (int i = 0; i < sharedWith.size(); ++i)
        QCOMPARE(controller.deviceAt(i)->getAddressSharedWith(), sharedWith.at(i));

    // Marked entries keep their mark when one of them is given new parameters.
    if (sharedWith.constFirst() == QLatin1String("1")) {
        // Reached for the rows in which device 0 ends up sharing with entry 1. The mark for the
        // new parameters is put after the one for the shared address, so both can be read in the
        // entry.
        recorder.items.clear();
        controller.sensorEventConfigChanged(numberedMac(0));
        QCOMPARE(recorder.items.size(), 1);
        QVERIFY(recorder.items.constFirst().second.endsWith(
                QStringLiteral(" - address also used by entry 1 - scan required")));
    }

    // After CLEAR nothing is shared any more.
    controller.mainWindowCmdHandler(Controller::CMD_CLEAR_DEVICES, QString());
    recorder.items.clear();
    // A MAC not used before at the address that was shared. If the clear had left an earlier owner
    // of the address behind, this entry would carry a mark.
    announce(controller, numberedMac(5), QStringLiteral("192.168.0.10"));
    QCOMPARE(recorder.items, QList<Item> {Item(Controller::ITEM_NEW_DEVICE, entry(0, numberedMac(5), "192.168.0.10"))});
}

// Past its limit the list takes no new device and says so once; the devices
// it holds are still updated.
void TestDeviceList::listLimit()
{
    Controller controller;
    ItemRecorder recorder(&controller);
    MessageReceiver receiver;
    connect(&controller, &Controller::sigMessageToUpperLayer, &receiver, &MessageReceiver::messageFromLowerLayer);
    // The limit the program runs with is checked once here and then lowered to 3, so that the list
    // can be filled with a few announcements.
    QCOMPARE(controller.listedDevices().limit(), 65536);
    ControllerProbe::deviceList(controller).setLimit(3);
    // Uses parse() and ignores its result, because announcements 3 to 5 find the list full and
    // announce() would fail on them.
    for (int i = 0; i < 6; ++i)
        parse(controller, announcement(numberedMac(i), QStringLiteral("10.0.0.%1").arg(i + 1)));
    announce(controller, numberedMac(1), QStringLiteral("10.0.1.2"));
    QCOMPARE(controller.listedDevices().size(), 3);
    // Three new devices and one update; the three devices beyond the limit report no item.
    QCOMPARE(recorder.items.size(), 4);
    QCOMPARE(recorder.items.constLast(), Item(Controller::ITEM_UPDATED_DEVICE, entry(1, numberedMac(1), "10.0.1.2")));
    const QString warning = QStringLiteral("The device list is full (3 devices); further devices are not listed. "
                                           "Narrow the MAC prefix filter in config.xml and scan again.");
    // Three devices were turned away but one message is expected, so a busy network cannot flood
    // the technician with the same warning.
    QCOMPARE(receiver.messages, QList<MessageReceiver::Message> {MessageReceiver::Message(1, warning)});

    // After CLEAR the list takes devices again, and warns again when full.
    controller.mainWindowCmdHandler(Controller::CMD_CLEAR_DEVICES, QString());
    // The lowered limit survives the clear: of four announcements three are listed, and the fourth
    // brings the second warning of this test.
    for (int i = 0; i < 4; ++i)
        parse(controller, announcement(numberedMac(i), QStringLiteral("10.0.0.%1").arg(i + 1)));
    QCOMPARE(controller.listedDevices().size(), 3);
    QCOMPARE(receiver.messages.size(), 2);
}

// Entry numbers have more than one digit; an update touches only its own entry.
void TestDeviceList::twelveDevicesAndMore()
{
    Controller controller;
    ItemRecorder recorder(&controller);
    // Enough entries for numbers that begin alike, such as 1 and 11 or 2 and 20, which a
    // comparison of text beginnings would confuse.
    const int devices = 25;
    for (int i = 0; i < devices; ++i)
        announce(controller, numberedMac(i), QStringLiteral("10.0.0.%1").arg(i + 1));
    QCOMPARE(recorder.items.size(), devices);
    for (int i = 0; i < devices; ++i) {
        QCOMPARE(recorder.items.at(i),
                 Item(Controller::ITEM_NEW_DEVICE, entry(i, numberedMac(i), QStringLiteral("10.0.0.%1").arg(i + 1))));
        // The position found by MAC has to agree with the number in the entry text, since both are
        // used to reach the same device.
        QCOMPARE(controller.listedDevices().positionOf(numberedMac(i)), i);
    }

    recorder.items.clear();
    announce(controller, numberedMac(1), QStringLiteral("10.0.1.2"));
    // Device 11 repeats the address it was given above (11 + 1 = 12), so it must report nothing,
    // while device 1 really moves.
    announce(controller, numberedMac(11), QStringLiteral("10.0.0.12"));
    QCOMPARE(recorder.items, QList<Item> {Item(Controller::ITEM_UPDATED_DEVICE, entry(1, numberedMac(1), "10.0.1.2"))});
    QCOMPARE(controller.deviceAt(1)->getIp(), QStringLiteral("10.0.1.2"));
    QCOMPARE(controller.deviceAt(11)->getIp(), QStringLiteral("10.0.0.12"));
    // The log must hold this one update line as well, which shows that the repeated announcement
    // was not handled as an update and then merely left out of the items.
    QCOMPARE(log->linesStartingWith(QStringLiteral("[CONTROLLER] Updated Entry")),
             QStringList {
                     QStringLiteral("[CONTROLLER] Updated Entry : \"%1\"").arg(entry(1, numberedMac(1), "10.0.1.2"))});
}

void TestDeviceList::configChangedMarksTheEntry()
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

void TestDeviceList::configChangedForUnknownDevices()
{
    Controller controller;
    ItemRecorder recorder(&controller);
    announce(controller, numberedMac(0), QStringLiteral("10.0.0.1"));
    announce(controller, numberedMac(1), QStringLiteral("10.0.0.2"));
    controller.mainWindowCmdHandler(Controller::CMD_CLEAR_DEVICES, QString());
    // Takes position 0 after the clear, where the device with MAC number 0 stood before. An event
    // for that earlier device must not mark this entry.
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
void TestDeviceList::announcementAfterConfigChange()
{
    Controller controller;
    ItemRecorder recorder(&controller);
    announce(controller, deviceMac, QStringLiteral("192.168.0.10"));
    controller.sensorEventConfigChanged(deviceMac);
    // A new address from a device marked " - scan required". The expected third item has the new
    // address and no mark.
    announce(controller, deviceMac, QStringLiteral("10.1.2.3"));
    // The list is put in extra parentheses because braces do not protect commas from the
    // preprocessor, which would otherwise split it into several macro arguments.
    QCOMPARE(recorder.items,
             (QList<Item> {
                     Item(Controller::ITEM_NEW_DEVICE, entry(0, deviceMac, "192.168.0.10")),
                     Item(Controller::ITEM_CHANGED_DEVICE, entry(0, deviceMac, "192.168.0.10") + " - scan required"),
                     Item(Controller::ITEM_UPDATED_DEVICE, entry(0, deviceMac, "10.1.2.3"))}));
}

// A written device that announces another address than the one written is a
// mismatch at once, without a read; its further announcements verify nothing
// more, a second write is verified again.
void TestDeviceList::announcedAddressIsAMismatch_data()
{
    QTest::addColumn<QString>("announced");
    QTest::newRow("its old address again") << "192.168.0.10";
    QTest::newRow("another address") << "192.168.0.11";
}

void TestDeviceList::announcedAddressIsAMismatch()
{
    QFETCH(QString, announced);
    WatchedController watched;
    Controller &controller = watched.controller;
    // Sets the scan flag through the probe, with no capture running. Without it
    // expectVerification() would refuse for want of a chosen interface.
    ControllerProbe::scanning(controller) = true;
    const ItemRecorder &recorder = watched.recorder;
    const QSignalSpy &verified = watched.verified;
    announce(controller, deviceMac, QStringLiteral("192.168.0.10"));
    // Begins the wait with the address, mask and gateway that were written. The next announcement
    // of this MAC is judged against them.
    controller.expectVerification(deviceMac, "10.1.2.3", "255.255.255.0", "10.1.2.1");
    // Three announcements, of which the first ends the wait. The other two must be treated as
    // ordinary ones, so the count below stays at 1.
    for (int i = 0; i < 3; ++i)
        announce(controller, deviceMac, announced);

    const QString detail = "the device announced " + announced;
    QCOMPARE(verified.count(), 1);
    QCOMPARE(verified.at(0), (QVariantList {deviceMac, false, detail}));
    const QString listed = entry(0, deviceMac, announced);
    // mid(1, 1) picks the second item. The first is the new device; the second, reported by
    // expectVerification(), keeps the old address and gets the waiting mark.
    QCOMPARE(recorder.items.mid(1, 1),
             QList<Item> {Item(Controller::ITEM_CHANGED_DEVICE,
                               entry(0, deviceMac, "192.168.0.10") + " - waiting for reboot")});
    // The entry shows the address that was announced, not the one that was written, and the reason
    // for the mismatch is part of its text.
    QCOMPARE(recorder.items.last(), Item(Controller::ITEM_MISMATCHED_DEVICE, listed + " - mismatch: " + detail));
    // The wrong address settles the matter, so the log must show no Modbus TCP traffic to the
    // device.
    QVERIFY(log->linesStartingWith("[MODBUSTCP]").isEmpty());
    // The result is kept in the working folder under the MAC without its colons.
    QFile record(QStringLiteral("b4b52f839158.verify"));
    QVERIFY(record.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString line = QString::fromUtf8(record.readAll());
    // The pattern is anchored at both ends and covers a single line: time in UTC, MAC, outcome,
    // what was written and what was announced. The announced address is escaped because its dots
    // would otherwise match any character.
    QVERIFY2(QRegularExpression(
                     "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ b4:b5:2f:83:91:58 mismatch written 10.1.2.3 "
                     "255.255.255.0 10.1.2.1 announced " +
                     QRegularExpression::escape(announced) + "\n$")
                     .match(line)
                     .hasMatch(),
             qPrintable(line));
    // Closed so that the file can be opened again below and read from its beginning, with the
    // second line included.
    record.close();

    // Written again: verified again, once, and recorded beside the first.
    controller.expectVerification(deviceMac, "10.1.2.4", "255.255.255.0", "10.1.2.1");
    announce(controller, deviceMac, announced);
    announce(controller, deviceMac, announced);
    QCOMPARE(verified.count(), 2);
    QVERIFY(record.open(QIODevice::ReadOnly | QIODevice::Text));
    // Two line feeds mean two records: the second result was added to the file and did not replace
    // the first.
    QCOMPARE(record.readAll().count('\n'), 2);
}

// STOP SCAN, CLEAR and a scan that ended by itself end the wait: the
// technician is told that nothing was verified, and the device's next
// announcement verifies nothing.
void TestDeviceList::verificationWaitEnds_data()
{
    QTest::addColumn<int>("ending");
    QTest::addColumn<QString>("why");
    QTest::addColumn<bool>("cleared");

    QTest::newRow("STOP SCAN") << int(Controller::CMD_STOP_SCAN) << "the scan was stopped" << false;
    QTest::newRow("CLEAR") << int(Controller::CMD_CLEAR_DEVICES) << "the list was cleared" << true;
    // -1 is no command; the test takes it as the sign to call the handler for a capture that ended
    // without being told to.
    QTest::newRow("scan ended by itself") << -1 << "the scan ended" << false;
}

void TestDeviceList::verificationWaitEnds()
{
    QFETCH(int, ending);
    QFETCH(QString, why);
    QFETCH(bool, cleared);

    WatchedController watched;
    Controller &controller = watched.controller;
    ControllerProbe::scanning(controller) = true;
    ItemRecorder &recorder = watched.recorder;
    const MessageReceiver &receiver = watched.receiver;
    // Two devices wait, so the test also shows that one message names both and that both entries
    // lose the waiting mark.
    announce(controller, numberedMac(0), QStringLiteral("192.168.0.10"));
    announce(controller, deviceMac, QStringLiteral("192.168.0.11"));
    // The waits are begun in the opposite order to the list, yet the message below names
    // 00:11:22:00:00:00 first.
    controller.expectVerification(deviceMac, "10.1.2.3", "255.255.255.0", "10.1.2.1");
    controller.expectVerification(numberedMac(0), "10.1.2.4", "255.255.255.0", "10.1.2.1");
    recorder.items.clear();

    if (ending < 0)
        controller.windumpStoppedHandler();
    else
        controller.mainWindowCmdHandler(static_cast<Controller::cmdId>(ending), QString());
    QCOMPARE(receiver.messages,
             QList<MessageReceiver::Message> {MessageReceiver::Message(
                     2,
                     "The new parameters of 00:11:22:00:00:00, b4:b5:2f:83:91:58 are not verified: " + why +
                             " before the device announced itself after its reboot.")});
    // Builds the expected items from the way the wait ended. The stopped indicator is reported
    // when the scan ended by itself. Both entries then fall back to " - scan required", except
    // after CLEAR, when there is no entry left to mark.
    QList<Item> marked;
    if (ending < 0)
        marked << Item(Controller::ITEM_SCAN_STOPPED, QString());
    if (!cleared)
        marked << Item(Controller::ITEM_CHANGED_DEVICE, entry(0, numberedMac(0), "192.168.0.10") + " - scan required")
               << Item(Controller::ITEM_CHANGED_DEVICE, entry(1, deviceMac, "192.168.0.11") + " - scan required");
    QCOMPARE(recorder.items, marked);

    // The devices boot with what was written; the scan runs again, nothing is verified.
    ControllerProbe::scanning(controller) = true;
    // Both devices now announce exactly what was written. A wait that had survived would take this
    // as its answer and begin to verify.
    announce(controller, deviceMac, QStringLiteral("10.1.2.3"));
    announce(controller, numberedMac(0), QStringLiteral("10.1.2.4"));
    // Lets queued events run first, so that a verification started by the announcements would have
    // its chance to show.
    QCoreApplication::processEvents();
    QCOMPARE(watched.verified.count(), 0);
    // After CLEAR the devices are unknown and are listed as new; otherwise their entries still
    // exist and are updated.
    QCOMPARE(recorder.items.last().first, cleared ? Controller::ITEM_NEW_DEVICE : Controller::ITEM_UPDATED_DEVICE);
    QVERIFY(!QFile::exists(QStringLiteral("b4b52f839158.verify")));
    QCOMPARE(receiver.messages.size(), 1);
}

// A device listed again from its record (File > Load Device) has not rebooted:
// only its announcement, in upper or lower case, is verified.
void TestDeviceList::recordIsNoAnnouncement()
{
    WatchedController watched;
    Controller &controller = watched.controller;
    ControllerProbe::scanning(controller) = true;
    announce(controller, deviceMac, QStringLiteral("192.168.0.10"));
    // The MAC is passed in capitals while the capture prints lower case. The wait has to be found
    // all the same, or the announcement below would verify nothing.
    controller.expectVerification(deviceMac.toUpper(), "10.1.2.3", "255.255.255.0", "10.1.2.1");
    loadRecord(controller, deviceMac.toUtf8() + " 10.1.2.4 255.255.255.0 10.1.2.1 \r\n");
    // The loaded address replaces the one shown and the entry appears without its waiting mark,
    // but the wait itself goes on, as the announcement below proves.
    QCOMPARE(watched.recorder.items.last(), Item(Controller::ITEM_UPDATED_DEVICE, entry(0, deviceMac, "10.1.2.4")));
    QCOMPARE(watched.verified.count(), 0);

    announce(controller, deviceMac, QStringLiteral("10.1.2.5"));
    QCOMPARE(watched.verified.count(), 1);
    QCOMPARE(watched.verified.at(0), (QVariantList {deviceMac, false, "the device announced 10.1.2.5"}));
}

// What cannot be verified is refused with its reason, and nothing waits.
void TestDeviceList::verificationRefused_data()
{
    QTest::addColumn<bool>("scanning");
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<QString>("message");

    // Parameters that would be accepted, so the first row is refused for its missing interface
    // alone.
    const QStringList good {deviceMac, "10.1.2.3", "255.255.255.0", "10.1.2.1"};
    QTest::newRow("no interface for the scan")
            << false << good
            << "The device b4:b5:2f:83:91:58 cannot be verified after its reboot: no interface is chosen for the "
               "scan. Choose the interface, press SCAN and reboot the device.";
    QTest::newRow("not a MAC") << true << QStringList {"b4:b5:2f:83:91", "10.1.2.3", "255.255.255.0", "10.1.2.1"}
                               << "Cannot verify the device b4:b5:2f:83:91: \"b4:b5:2f:83:91\" is not a MAC address: "
                                  "six pairs of hexadecimal digits separated by colons.";
    QTest::newRow("gateway outside the subnet")
            << true << QStringList {deviceMac, "10.1.2.3", "255.255.255.0", "10.1.3.1"}
            << "Cannot verify the device b4:b5:2f:83:91:58: " +
                    IpParameters::parse("10.1.2.3", "255.255.255.0", "10.1.3.1", {}, nullptr);
}

void TestDeviceList::verificationRefused()
{
    QFETCH(bool, scanning);
    QFETCH(QStringList, parameters);
    QFETCH(QString, message);

    WatchedController watched;
    Controller &controller = watched.controller;
    ControllerProbe::scanning(controller) = scanning;
    announce(controller, deviceMac, QStringLiteral("192.168.0.10"));
    controller.expectVerification(parameters.at(0), parameters.at(1), parameters.at(2), parameters.at(3));
    QCOMPARE(watched.receiver.messages, QList<MessageReceiver::Message> {MessageReceiver::Message(1, message)});
    // An announcement after the refusal must be an ordinary update: no verification is reported
    // and the entry carries no mark.
    announce(controller, deviceMac, QStringLiteral("10.1.2.9"));
    QCOMPARE(watched.verified.count(), 0);
    QCOMPARE(watched.recorder.items,
             (QList<Item> {Item(Controller::ITEM_NEW_DEVICE, entry(0, deviceMac, "192.168.0.10")),
                           Item(Controller::ITEM_UPDATED_DEVICE, entry(0, deviceMac, "10.1.2.9"))}));
}

// After Apply the technician reboots the device: a stopped scan is started
// again on the same interface, and the technician is told.
void TestDeviceList::scanStartedAgainForVerification()
{
    // A script without commands: the capture program starts and prints no packets, so the items in
    // this test come from the calls made here.
    QVERIFY(writeFile(QStringLiteral("script.txt"), QByteArray()));
    WatchedController watched;
    Controller &controller = watched.controller;
    ItemRecorder &recorder = watched.recorder;
    const MessageReceiver &receiver = watched.receiver;
    // Chooses the interface but does not start a scan. That is the state after STOP SCAN, from
    // which expectVerification() has to start one itself.
    startController(controller, 3);
    announce(controller, deviceMac, QStringLiteral("192.168.0.10"));
    recorder.items.clear();

    controller.expectVerification(deviceMac, "10.1.2.3", "255.255.255.0", "10.1.2.1");
    QCOMPARE(receiver.messages,
             QList<MessageReceiver::Message> {MessageReceiver::Message(
                     2,
                     "Scanning started again to verify b4:b5:2f:83:91:58 after its reboot, please reboot the "
                     "device")});
    // The entry is marked before the scan is reported as started. The order is compared as well.
    QCOMPARE(recorder.items,
             (QList<Item> {Item(Controller::ITEM_CHANGED_DEVICE,
                                entry(0, deviceMac, "192.168.0.10") + " - waiting for reboot"),
                           Item(Controller::ITEM_SCAN_STARTED, QString())}));
    QFile arguments(QStringLiteral("script.txt.args"));
    // The capture program writes this file with its arguments when it starts. It is a separate
    // process, so the test has to wait for the file.
    QTRY_VERIFY(arguments.exists());
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    // The 3 comes from the listing "3.lo" written by startController(). The line feeds on both
    // sides make the comparison cover the whole argument, so that -i 30 would not match.
    QVERIFY(arguments.readAll().contains("\n-i 3\n"));
    QVERIFY(ControllerProbe::scanning(controller));

    // A second write while the scan runs says nothing more.
    controller.expectVerification(deviceMac, "10.1.2.4", "255.255.255.0", "10.1.2.1");
    // The scan is already running, so the second write neither starts another nor repeats the
    // message.
    QCOMPARE(receiver.messages.size(), 1);
    controller.mainWindowCmdHandler(Controller::CMD_STOP_SCAN, QString());
}

// CONFIGURE DEVICE on one device of a cabinet: the capture pauses for the
// device's read and comes back after it, whatever its outcome (here the read
// is refused, the address being shared), and the device waiting for its reboot
// goes on waiting; STOP SCAN then names it once.
void TestDeviceList::configureKeepsVerificationWaits()
{
    QVERIFY(writeFile(QStringLiteral("script.txt"), QByteArray()));
    WatchedController watched;
    Controller &controller = watched.controller;
    ItemRecorder &recorder = watched.recorder;
    MessageReceiver &receiver = watched.receiver;
    startController(controller, 3);
    controller.mainWindowCmdHandler(Controller::CMD_START_SCAN, QString());
    QFile arguments(QStringLiteral("script.txt.args"));
    QTRY_VERIFY(arguments.exists());
    // Removed so that the file's return further down proves that a second capture was started.
    QVERIFY(arguments.remove());
    const QString waiting = numberedMac(2);
    // Devices 0 and 1 get the same address on purpose: the read of device 0 is then refused and
    // the test needs no device to answer. Device 2 has an address of its own and is the one that
    // waits.
    announce(controller, numberedMac(0), QStringLiteral("192.168.0.10"));
    announce(controller, numberedMac(1), QStringLiteral("192.168.0.10"));
    announce(controller, waiting, QStringLiteral("192.168.0.11"));
    controller.expectVerification(waiting, "10.1.2.3", "255.255.255.0", "10.1.2.1");
    controller.mainWindowCmdHandler(Controller::CMD_SELECT_DEVICE, entry(0, numberedMac(0), "192.168.0.10"));
    recorder.items.clear();
    receiver.messages.clear();

    // Pauses the scan, tries the read and resumes the scan before it returns, since the items are
    // compared straight afterwards without waiting.
    controller.openSelectedDevice();
    QVERIFY(controller.deviceAt(0)->isWindowOpen());
    QCOMPARE(recorder.items,
             (QList<Item> {Item(Controller::ITEM_SCAN_STOPPED, QString()),
                           Item(Controller::ITEM_SCAN_STARTED, QString())}));
    QVERIFY(ControllerProbe::scanning(controller));
    QTRY_VERIFY(arguments.exists());
    // The capture was really stopped, and once. A scan left running during the read would leave no
    // such line.
    QCOMPARE(log->lines().count(QStringLiteral("[WINDUMP] Stop Capture !")), 1);
    // Other messages are allowed here, such as one about the refused read. The pause must merely
    // not be reported as the end of the verification.
    for (const MessageReceiver::Message &message : qAsConst(receiver.messages))
        QVERIFY2(!message.second.contains(QLatin1String("not verified")), qPrintable(message.second));
    QCOMPARE(watched.verified.count(), 0);
    // The wait is checked both in the part that keeps it and in the entry's text, because the two
    // could drift apart.
    QVERIFY(ControllerProbe::commissioning(controller).awaitsReboot(waiting));
    QCOMPARE(controller.listedDevices().entryText(2), entry(2, waiting, "192.168.0.11") + " - waiting for reboot");

    receiver.messages.clear();
    controller.mainWindowCmdHandler(Controller::CMD_STOP_SCAN, QString());
    // Now the stop is the technician's own, so the wait ends and the device is named in a single
    // message.
    QCOMPARE(receiver.messages,
             QList<MessageReceiver::Message> {MessageReceiver::Message(
                     2,
                     "The new parameters of " + waiting +
                             " are not verified: the scan was stopped before the device announced itself after its "
                             "reboot.")});
}

void TestDeviceList::clearStartsNumberingAgain()
{
    Controller controller;
    ItemRecorder recorder(&controller);
    announce(controller, numberedMac(0), QStringLiteral("10.0.0.1"));
    announce(controller, numberedMac(1), QStringLiteral("10.0.0.2"));
    // A QPointer becomes null when its object is deleted, so the test can tell that CLEAR deleted
    // the device and did not merely take it off the list.
    const QPointer<Sensor> firstDevice = controller.deviceAt(0);
    controller.mainWindowCmdHandler(Controller::CMD_SELECT_DEVICE, entry(1, numberedMac(1), "10.0.0.2"));
    QCOMPARE(ControllerProbe::selectedIndex(controller), 1);
    recorder.items.clear();

    controller.mainWindowCmdHandler(Controller::CMD_CLEAR_DEVICES, QString());
    QVERIFY(recorder.items.isEmpty());
    QVERIFY(controller.listedDevices().isEmpty());
    // No event loop runs between the clear and this line, so the deletion has to be immediate and
    // not put off with deleteLater().
    QVERIFY(firstDevice.isNull());
    // The selection has to go with the list; index 1 would otherwise point past the end or, later,
    // at another device.
    QCOMPARE(ControllerProbe::selectedIndex(controller), -1);

    // This device was entry 1 before the clear and now becomes entry 0, so numbers are not kept
    // for known MACs.
    announce(controller, numberedMac(1), QStringLiteral("10.0.0.2"));
    QCOMPARE(recorder.items, QList<Item> {Item(Controller::ITEM_NEW_DEVICE, entry(0, numberedMac(1), "10.0.0.2"))});
}

void TestDeviceList::eventWithoutLineIsIgnored()
{
    Controller controller;
    ItemRecorder recorder(&controller);
    // Neither 0 nor -1 announces a line to fetch. The handler has to return before it logs the
    // event or touches the list.
    controller.windumpEventHandler(0);
    controller.windumpEventHandler(-1);
    QVERIFY(recorder.items.isEmpty());
    QVERIFY(log->linesStartingWith(QStringLiteral("[CONTROLLER] Event")).isEmpty());
}

// Writes the content to a file and loads it by the main window's command, so the test covers the
// reading of the file as well as its parsing. As in announce(), a failed check leaves only this
// helper.
void TestDeviceList::loadRecord(Controller &controller, const QByteArray &content)
{
    const QString path = folder->filePath(QStringLiteral("record.log"));
    QVERIFY(writeFile(path, content));
    controller.mainWindowCmdHandler(Controller::CMD_LOAD_DEVICE, path);
}

void TestDeviceList::loadDevice_data()
{
    QTest::addColumn<QByteArray>("listedBefore"); // an announcement, or nothing
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QList<Item>>("items");
    QTest::addColumn<QStringList>("warnings");

    const QByteArray record = deviceMac.toUtf8() + " 192.168.0.10 255.255.255.0 0.0.0.0 \r\n\n";
    QTest::newRow("new device") << QByteArray() << record
                                << QList<Item> {Item(Controller::ITEM_NEW_DEVICE, entry(0, deviceMac, "192.168.0.10"))}
                                << QStringList();
    // Nothing changes, so nothing is reported: loading a device that is already listed as recorded
    // is no error.
    QTest::newRow("listed with the same address")
            << announcement(deviceMac, "192.168.0.10") << record << QList<Item> {} << QStringList();
    // The capture prints MACs in lower case; a record in capitals is the same device.
    QTest::newRow("listed, the record's MAC in capitals")
            << announcement(deviceMac, "192.168.0.10") << deviceMac.toUpper().toUtf8() + " 192.168.0.10"
            << QList<Item> {} << QStringList();
    // The record wins over the address heard before, and the entry keeps its number.
    QTest::newRow("listed with another address")
            << announcement(deviceMac, "192.168.0.99") << record
            << QList<Item> {Item(Controller::ITEM_UPDATED_DEVICE, entry(0, deviceMac, "192.168.0.10"))}
            << QStringList();
    // The first two fields are enough, and no line feed is needed at the end.
    QTest::newRow("MAC and address only")
            << QByteArray() << deviceMac.toUtf8() + " 192.168.0.10"
            << QList<Item> {Item(Controller::ITEM_NEW_DEVICE, entry(0, deviceMac, "192.168.0.10"))} << QStringList();
    // Every refusal says why (the start of each warning is compared).
    const QString notRecord = QStringLiteral("Cannot load device: the file ");
    // One word has no address after it, so the file is called no record at all. Rows with two or
    // more words get a reason about the field that is wrong.
    QTest::newRow("a single word") << QByteArray() << QByteArray("b4b52f839158\n") << QList<Item> {}
                                   << QStringList {notRecord};
    QTest::newRow("empty file") << QByteArray() << QByteArray() << QList<Item> {} << QStringList {notRecord};
    QTest::newRow("address refused")
            << QByteArray() << deviceMac.toUtf8() + " 192.168.0 255.255.255.0 0.0.0.0 \r\n\n"
            << QList<Item> {}
            << QStringList {"Cannot load device: The IP address \"192.168.0\" is not an IPv4 address."};
    // The last character is the letter l and not the digit 1. The device's own address is fine,
    // but a wrong gateway still refuses the whole record.
    QTest::newRow("gateway typo") << QByteArray() << deviceMac.toUtf8() + " 192.168.0.10 255.255.255.0 192.168.0.l \r\n"
                                  << QList<Item> {}
                                  << QStringList {
                                             "Cannot load device: The gateway \"192.168.0.l\" is not an IPv4 address."};
    QTest::newRow("mask with a hole") << QByteArray() << deviceMac.toUtf8() + " 192.168.0.10 255.0.255.0 0.0.0.0 \r\n"
                                      << QList<Item> {}
                                      << QStringList {"Cannot load device: The subnet mask 255.0.255.0 is not valid"};
    // A device at such an address could never be reached or verified.
    QTest::newRow("loopback record")
            << QByteArray() << deviceMac.toUtf8() + " 127.0.0.5 255.0.0.0 0.0.0.0 \r\n"
            << QList<Item> {}
            << QStringList {"Cannot load device: The IP address 127.0.0.5 cannot be given to a device: it is a "
                            "loopback address"};
    // The short form has no mask or gateway to check, but its address must pass the same test as
    // in the full form.
    QTest::newRow("loopback, MAC and address only")
            << QByteArray() << deviceMac.toUtf8() + " 127.0.0.5" << QList<Item> {}
            << QStringList {"Cannot load device: The IP address 127.0.0.5 cannot be given to a device: it is a "
                            "loopback address"};
    QTest::newRow("link-local, MAC and address only")
            << QByteArray() << deviceMac.toUtf8() + " 169.254.3.4" << QList<Item> {}
            << QStringList {"Cannot load device: The IP address 169.254.3.4 cannot be given to a device"};
    QTest::newRow("MAC of letters") << QByteArray() << QByteArray("ZZ:ZZ 192.168.0.10 255.255.255.0 0.0.0.0 \r\n")
                                    << QList<Item> {}
                                    << QStringList {"Cannot load device: \"ZZ:ZZ\" is not a MAC address"};
    // The names of a device's files are made from its MAC, so the first word has to be six pairs
    // of hexadecimal digits before anything is listed.
    QTest::newRow("MAC as a path") << QByteArray() << QByteArray("../../etc/passwd 192.168.0.10\n") << QList<Item> {}
                                   << QStringList {"Cannot load device: \"../../etc/passwd\" is not a MAC address"};
    // The text is split at the blank, so the tags and the digits after them form the first field,
    // and the MAC inside it is not picked out.
    QTest::newRow("HTML") << QByteArray() << QByteArray("<html><body>00:11:22:33:44:55 192.168.0.10</body></html>")
                          << QList<Item> {} << QStringList {"Cannot load device: \"<html><body>00:11:22:33:44:55\""};
    // The first field is far too long for a MAC, yet the answer is that the file is no record: the
    // size is judged before the fields are.
    QTest::newRow("3000 characters") << QByteArray() << QByteArray(3000, 'a') + " 192.168.0.10" << QList<Item> {}
                                     << QStringList {notRecord};
}

void TestDeviceList::loadDevice()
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
    // Created after the earlier announcement, so the item for that one is not recorded and the
    // list holds what the loading caused.
    ItemRecorder recorder(&controller);
    loadRecord(controller, record);
    QCOMPARE(recorder.items, items);
    QStringList shown;
    for (const MessageReceiver::Message &message : qAsConst(receiver.messages)) {
        QCOMPARE(message.first, 1);
        shown << message.second;
    }
    // The sizes are compared first, which keeps the index in the loop below valid for both lists.
    QCOMPARE(shown.size(), warnings.size());
    // Compares the beginning only, so that the file's path and longer explanations may follow.
    for (int i = 0; i < shown.size(); ++i)
        QVERIFY2(shown.at(i).startsWith(warnings.at(i)), qPrintable(shown.at(i)));
}

// What a device window wrote is loaded back into the list as the same device.
void TestDeviceList::loadDeviceWrittenByItsWindow()
{
    {
        // Lives in its own block, so the device object is gone before its record is loaded; the
        // file is all that links the two.
        Sensor device(QStringLiteral("00:11:22:33:44:55"), nullptr);
        QVERIFY(device.setNewIpParameters(QStringLiteral("10.20.30.40"), QStringLiteral("255.255.0.0"),
                                          QStringLiteral("10.20.0.1")));
        // Writes the parameters set above to 001122334455.log in the working folder, the file the
        // Controller loads next.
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
    // Column 0 of the signal is the kind of message and column 1 its text. The full path stands
    // before the file name, so just the end is compared.
    QVERIFY(messages.at(0).at(1).toString().endsWith(QLatin1String("missing.log cannot be read.")));
}

// The record is only read: a write-protected one (an archive, a read-only
// medium) loads like any other.
void TestDeviceList::loadDeviceFromReadOnlyFile()
{
    const QString path = folder->filePath(QStringLiteral("archived.log"));
    QVERIFY(writeFile(path, deviceMac.toUtf8() + " 192.168.0.10 255.255.255.0 0.0.0.0 \r\n\n"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    Controller controller;
    ItemRecorder recorder(&controller);
    {
        // The right to bypass permissions is given up for this block alone. As root the write
        // protection would otherwise have no effect and the test would prove nothing.
        const FilePermissionsApply permissionsApply;
        controller.mainWindowCmdHandler(Controller::CMD_LOAD_DEVICE, path);
    }
    QCOMPARE(recorder.items, QList<Item> {Item(Controller::ITEM_NEW_DEVICE, entry(0, deviceMac, "192.168.0.10"))});
}

void TestDeviceList::macFilter_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("filter");

    // The value the output has before the call. Rows without a usable filter expect it back, which
    // means that the function writes its output only on success.
    const QByteArray untouched = "untouched";
    QTest::newRow("no config.xml") << false << QByteArray() << false << untouched;
    QTest::newRow("empty config.xml") << true << QByteArray() << false << untouched;
    QTest::newRow("no element") << true << QByteArray("<config>\n  <other>00:11</other>\n</config>\n") << false
                                << untouched;
    // Bytes 0 to 5 of an Ethernet frame are the destination and bytes 6 to 11 the sender. Group n
    // of a prefix, counted from 0, is therefore compared with byte 6 + n: 00:11:22 gives bytes 6,
    // 7 and 8.
    QTest::newRow("three-byte prefix") << true << QByteArray("<macfilter>00:11:22</macfilter>") << true
                                       << QByteArray("((ether[6:1]==0x00&&ether[7:1]==0x11&&ether[8:1]==0x22))");
    // The groups of one prefix are joined with && and the prefixes with ||. The outer brackets
    // keep the alternatives together when the scan puts "arp&&" before them.
    QTest::newRow("two elements in file order")
            << true
            << QByteArray("<config>\n  <macfilter>00:11:22</macfilter>\n  <name>x</name>\n"
                          "  <macfilter>00:33</macfilter>\n</config>\n")
            << true
            << QByteArray("((ether[6:1]==0x00&&ether[7:1]==0x11&&ether[8:1]==0x22)||(ether[6:1]==0x00&&ether[7:1]=="
                          "0x33))");
    // The longest prefix possible: a whole MAC, ending at byte 11, the last byte of the sender's
    // address.
    QTest::newRow("six fields")
            << true << QByteArray("<macfilter>00:11:22:33:44:55</macfilter>") << true
            << QByteArray("((ether[6:1]==0x00&&ether[7:1]==0x11&&ether[8:1]==0x22&&ether[9:1]==0x33&&ether[10:1]=="
                          "0x44&&ether[11:1]==0x55))");
    // A seventh group would be compared with byte 12, which is no longer part of the sender's
    // address.
    QTest::newRow("seven fields skipped")
            << true << QByteArray("<macfilter>00:11:22:33:44:55:66</macfilter>") << false << untouched;
    // Unusable elements are left out one by one and do not spoil the good one after them.
    QTest::newRow("empty and headless elements skipped")
            << true << QByteArray("<macfilter></macfilter><macfilter>:11</macfilter><macfilter>0a</macfilter>") << true
            << QByteArray("((ether[6:1]==0x0a))");
    // The last element has no closing tag and is not used, while the closed one before it is.
    QTest::newRow("unclosed last element") << true << QByteArray("<macfilter>00:33</macfilter>\n<macfilter>00:44\n")
                                           << true << QByteArray("((ether[6:1]==0x00&&ether[7:1]==0x33))");
    // Repeated prefixes are kept; the doubled condition does not change what the filter lets
    // through.
    QTest::newRow("several on one line, one twice")
            << true << QByteArray("<macfilter>01</macfilter><macfilter>02</macfilter><macfilter>01</macfilter>") << true
            << QByteArray("((ether[6:1]==0x01)||(ether[6:1]==0x02)||(ether[6:1]==0x01))");
    // A comment may begin and end on different lines, so comments have to be taken out of the
    // whole text and not line by line.
    QTest::newRow("commented-out elements ignored")
            << true
            << QByteArray("<!-- <macfilter>00:11</macfilter> -->\n<macfilter>0a</macfilter><!--\n"
                          "<macfilter>0b</macfilter>\n-->")
            << true << QByteArray("((ether[6:1]==0x0a))");
    QTest::newRow("unclosed comment runs to the end")
            << true << QByteArray("<macfilter>0a</macfilter><!-- <macfilter>0b</macfilter>") << true
            << QByteArray("((ether[6:1]==0x0a))");
    QTest::newRow("only commented-out elements")
            << true << QByteArray("<!--<macfilter>00:11:22</macfilter>-->") << false << untouched;
    // A group needs two digits. "2" is not read as 02, and the whole prefix is dropped, since a
    // shortened 00:11 would let more devices through.
    QTest::newRow("one-digit group left out")
            << true << QByteArray("<macfilter>00:11:2</macfilter>") << false << untouched;
    QTest::newRow("blanks around the prefix")
            << true << QByteArray("<macfilter> 00:11:22 </macfilter><macfilter>\n\t0a\n</macfilter>") << true
            << QByteArray("((ether[6:1]==0x00&&ether[7:1]==0x11&&ether[8:1]==0x22)||(ether[6:1]==0x0a))");
    QTest::newRow("tags in other case ignored")
            << true << QByteArray("<MacFilter>00:11</MacFilter>") << false << untouched;
}

void TestDeviceList::macFilter()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, content);
    QFETCH(bool, result);
    QFETCH(QByteArray, filter);

    if (fileExists)
        QVERIFY(writeFile(QStringLiteral("config.xml"), content));
    CaptureFilter captureFilter;
    QByteArray generated("untouched");
    QCOMPARE(captureFilter.macFilter(&generated), result);
    QCOMPARE(generated, filter);

    // The log is compared as a complete list. A missing file leaves a line of its own, an existing
    // one without usable elements leaves none, and a filter is logged only when there is one.
    QStringList expectedLog;
    if (!fileExists)
        expectedLog << QStringLiteral("[CONTROLLER] config.xml not found");
    if (result)
        expectedLog << QStringLiteral("[CONTROLLER] Windump filter : \"%1\"").arg(QString::fromUtf8(filter));
    QCOMPARE(log->linesStartingWith(QStringLiteral("[CONTROLLER]")), expectedLog);
}

void TestDeviceList::macFilterTellsWhatItLeavesOut_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("warning");

    QTest::newRow("all usable") << QByteArray("<macfilter>00:11</macfilter><macfilter>0a</macfilter>") << QString();
    // The unusable texts are listed in file order and in quotes, so that an empty element can be
    // seen as "".
    QTest::newRow("some left out")
            << QByteArray("<macfilter>zz:11</macfilter><macfilter>0a</macfilter><macfilter></macfilter>")
            << QStringLiteral("config.xml: these MAC prefix filters were left out: \"zz:11\", \"\". A prefix is one "
                              "to six pairs of hexadecimal digits separated by colons, such as 00:11:22.");
    QTest::newRow("one-digit group") << QByteArray("<macfilter>00:11:2</macfilter><macfilter>0a</macfilter>")
                                     << QStringLiteral("config.xml: these MAC prefix filters were left out: "
                                                       "\"00:11:2\". A prefix is one to six pairs of hexadecimal "
                                                       "digits separated by colons, such as 00:11:22.");
    // Blanks and line feeds around "garbage" are removed before it is shown. With no prefix left
    // the scan is not limited at all, which the additional sentence tells the technician.
    QTest::newRow("none usable")
            << QByteArray("<macfilter>00:11:22:33:44:55:66</macfilter><macfilter>\n garbage\n</macfilter>")
            << QStringLiteral("config.xml: these MAC prefix filters were left out: \"00:11:22:33:44:55:66\", "
                              "\"garbage\". A prefix is one to six pairs of hexadecimal digits separated by colons, "
                              "such as 00:11:22. No prefix is left, so the scan lists every device that announces "
                              "itself.");
}

// A filter the technician wrote and Miralto cannot use is told, not dropped in silence.
void TestDeviceList::macFilterTellsWhatItLeavesOut()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, warning);

    QVERIFY(writeFile(QStringLiteral("config.xml"), content));
    CaptureFilter captureFilter;
    QSignalSpy messages(&captureFilter, &CaptureFilter::sigMessageToUpperLayer);
    QByteArray generated;
    captureFilter.macFilter(&generated);
    // An empty text in the row means that no message at all may be sent.
    if (warning.isEmpty()) {
        QCOMPARE(messages.size(), 0);
        return;
    }
    // One message covers the whole file, however many prefixes were left out.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).at(0).toInt(), int(MessageWarning));
    QCOMPARE(messages.at(0).at(1).toString(), warning);
}

// config.xml is only read: a write-protected one still gives the filter.
void TestDeviceList::macFilterFromReadOnlyConfig()
{
    QVERIFY(writeFile(QStringLiteral("config.xml"), "<macfilter>00:11:22</macfilter>"));
    QVERIFY(QFile::setPermissions(QStringLiteral("config.xml"),
                                  QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    CaptureFilter captureFilter;
    QByteArray generated;
    // Stays in force to the end of the test and is undone before cleanup(), which runs after the
    // test function has returned.
    const FilePermissionsApply permissionsApply;
    QVERIFY(captureFilter.macFilter(&generated));
    QCOMPARE(generated, QByteArray("((ether[6:1]==0x00&&ether[7:1]==0x11&&ether[8:1]==0x22))"));
}

void TestDeviceList::macFilterFromUnreadableConfig()
{
    QVERIFY(writeFile(QStringLiteral("config.xml"), "<macfilter>00:11:22</macfilter>"));
    // Leaves the owner the right to write but not to read, so the file exists and yet cannot be
    // opened for its content.
    QVERIFY(QFile::setPermissions(QStringLiteral("config.xml"), QFileDevice::WriteOwner));
    CaptureFilter captureFilter;
    QByteArray generated("untouched");
    const FilePermissionsApply permissionsApply;
    QVERIFY(!captureFilter.macFilter(&generated));
    QCOMPARE(generated, QByteArray("untouched"));
    // A file that cannot be read is logged like one that is missing, and the scan then has no
    // prefix filter.
    QCOMPARE(log->linesStartingWith(QStringLiteral("[CONTROLLER]")),
             QStringList {QStringLiteral("[CONTROLLER] config.xml not found")});
}

void TestDeviceList::scanThroughWrapper_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("filter");

    // The capture is always limited to ARP; the prefixes narrow it further with &&.
    QTest::newRow("without config.xml") << QByteArray() << "arp";
    QTest::newRow("with a prefix") << QByteArray("<macfilter>00:11:22</macfilter>")
                                   << "arp&&((ether[6:1]==0x00&&ether[7:1]==0x11&&ether[8:1]==0x22))";
}

// SCAN with the real capture wrapper: the filter reaches the capture program,
// and its lines, one of them split across two reads, reach the device list.
void TestDeviceList::scanThroughWrapper()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, filter);

    if (!config.isEmpty())
        QVERIFY(writeFile(QStringLiteral("config.xml"), config));
    // The wrapper looks for a program of this name in the working folder, so the scripted one is
    // linked there.
    QVERIFY(QFile::link(QStringLiteral(CAPTURE_DOUBLE), QStringLiteral("WinDump.exe")));
    // The scan needs the capture program's number for the interface: lo is number 2 here, which
    // reappears as "-i 2" in the arguments.
    QVERIFY(writeFile(QStringLiteral("listing.txt"), "1.eth0 (Ethernet)\n2.lo (Loopback)\n"));
    QByteArray script;
    for (int i = 0; i < 12; ++i)
        script += "write " + announcement(numberedMac(i), QStringLiteral("10.0.0.%1").arg(i + 1)).replace("\n", "\\n") +
                "\n";
    const QByteArray split = announcement(deviceMac, "192.168.0.10");
    // Cuts after "who", so the first piece ends in "arp who" and the second begins with "-has".
    // The script waits for a file named go in between, which forces the two pieces into separate
    // reads.
    const int cut = split.indexOf("who") + 3;
    script += "write " + split.left(cut) + "\nawait go\nwrite " + split.mid(cut).replace("\n", "\\n") + "\n";
    QVERIFY(writeFile(QStringLiteral("script.txt"), script));

    Controller controller;
    ItemRecorder recorder(&controller);
    MessageReceiver receiver;
    connect(&controller, &Controller::sigMessageToUpperLayer, &receiver, &MessageReceiver::messageFromLowerLayer);
    controller.start();
    // The wrapper works in its own thread and logs this when it knows its folder. Choosing the
    // interface has to wait for it, as the listing is read from there.
    QTRY_COMPARE(log->linesStartingWith(QStringLiteral("[WINDUMP] Set path")).size(), 1);
    controller.mainWindowCmdHandler(Controller::CMD_SELECT_INTERFACE, QStringLiteral("lo"));
    QCOMPARE(ControllerProbe::interfaceName(controller), QStringLiteral("lo"));
    controller.mainWindowCmdHandler(Controller::CMD_START_SCAN, QString());
    QCOMPARE(receiver.messages,
             QList<MessageReceiver::Message> {
                     MessageReceiver::Message(2, "Scanning started, please reboot the device")});

    // The lines come from another process through the wrapper's thread, so the count is awaited.
    // The unfinished thirteenth line must not be part of it.
    QTRY_COMPARE(recorder.items.size(), 12);
    QFile arguments(QStringLiteral("script.txt.args"));
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    // The parser depends on these options: -e prints the MACs, -n keeps addresses as numbers, and
    // -l sends each line at once instead of holding it in a buffer.
    QCOMPARE(QString::fromUtf8(arguments.readAll()), QStringLiteral("-e\n-vv\n-n\n-i 2\n-l\n%1\n").arg(filter));
    for (int i = 0; i < 12; ++i)
        QCOMPARE(recorder.items.at(i),
                 Item(Controller::ITEM_NEW_DEVICE, entry(i, numberedMac(i), QStringLiteral("10.0.0.%1").arg(i + 1))));

    // The first piece of the split line lists nothing yet.
    QVERIFY(!QTest::qWaitFor([&] { return recorder.items.size() > 12; }, 200));
    // Creating this file releases the script, which then prints the rest of the split line.
    QVERIFY(writeFile(QStringLiteral("go"), QByteArray()));
    QTRY_COMPARE(recorder.items.size(), 13);
    QCOMPARE(recorder.items.last(), Item(Controller::ITEM_NEW_DEVICE, entry(12, deviceMac, "192.168.0.10")));
    // A device found by a scan belongs to the scan's interface.
    QCOMPARE(controller.deviceAt(12)->getCaptureInterface(), QStringLiteral("lo"));

    controller.mainWindowCmdHandler(Controller::CMD_STOP_SCAN, QString());
    // Waits until the wrapper has finished with the stopped capture, so that it is not still at
    // work when the folder is deleted.
    QTRY_COMPARE(log->lines().count(QStringLiteral("[WINDUMP] Capture not saved !")), 1);
}

// The order matters: program and listing must be in place before the thread starts, and the
// interface can be chosen only once the wrapper knows its folder. A script has to be written by
// the test before it starts a scan. Checks that fail here end this helper and not the calling
// test.
void TestDeviceList::startController(Controller &controller, int number)
{
    QVERIFY(QFile::link(QStringLiteral(CAPTURE_DOUBLE), QStringLiteral("WinDump.exe")));
    QVERIFY(writeFile(QStringLiteral("listing.txt"), QStringLiteral("%1.lo (Loopback)\n").arg(number).toUtf8()));
    controller.start();
    QTRY_COMPARE(log->linesStartingWith(QStringLiteral("[WINDUMP] Set path")).size(), 1);
    controller.mainWindowCmdHandler(Controller::CMD_SELECT_INTERFACE, QStringLiteral("lo"));
    QCOMPARE(ControllerProbe::interfaceName(controller), QStringLiteral("lo"));
}

// A capture program that ends at once (here: it rejects the filter) puts the
// scan indicator back to stopped and tells why, in the program's own words.
void TestDeviceList::scanEndingByItself()
{
    QVERIFY(writeFile(QStringLiteral("config.xml"), "<macfilter>00:11:22</macfilter>"));
    // The first line break is written as an escape, because it belongs to the program's message;
    // the real one ends the script command. The program then exits with code 1.
    QVERIFY(writeFile(QStringLiteral("script.txt"),
                      "error WinDump.exe: can't parse filter expression: syntax error\\n\nexit 1\n"));
    Controller controller;
    ItemRecorder recorder(&controller);
    MessageReceiver receiver;
    connect(&controller, &Controller::sigMessageToUpperLayer, &receiver, &MessageReceiver::messageFromLowerLayer);
    startController(controller, 1);
    controller.mainWindowCmdHandler(Controller::CMD_START_SCAN, QString());

    QTRY_COMPARE(recorder.items, QList<Item> {Item(Controller::ITEM_SCAN_STOPPED, QString())});
    // The first message is the one sent when the scan started, so the reason for the end is the
    // second.
    QTRY_COMPARE(receiver.messages.size(), 2);
    QCOMPARE(receiver.messages.at(1),
             MessageReceiver::Message(
                     0, "The capture program ended: WinDump.exe: can't parse filter expression: syntax error"));

    // SCAN works again at once.
    QVERIFY(writeFile(QStringLiteral("script.txt"), scriptLine(announcement(deviceMac, "192.168.0.10"))));
    controller.mainWindowCmdHandler(Controller::CMD_START_SCAN, QString());
    // Two items in all: the stop from before and the device. A scan started by the SCAN command
    // reports no started item, unlike one the Controller starts by itself.
    QTRY_COMPARE(recorder.items.size(), 2);
    QCOMPARE(recorder.items.at(1), Item(Controller::ITEM_NEW_DEVICE, entry(0, deviceMac, "192.168.0.10")));
}

// Choosing an interface while a scan runs moves the capture to it.
void TestDeviceList::interfaceChangedWhileScanning()
{
    QVERIFY(writeFile(QStringLiteral("script.txt"), QByteArray()));
    Controller controller;
    ItemRecorder recorder(&controller);
    startController(controller, 3);
    controller.mainWindowCmdHandler(Controller::CMD_START_SCAN, QString());
    QFile arguments(QStringLiteral("script.txt.args"));
    QTRY_VERIFY(arguments.exists());
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    QVERIFY(arguments.readAll().contains("\n-i 3\n"));
    arguments.close();
    // Without this the next wait would be satisfied by the first capture's file and would read its
    // old number.
    QVERIFY(arguments.remove());

    // The same interface now has another capture device number.
    QVERIFY(writeFile(QStringLiteral("listing.txt"), "5.lo (Loopback)\n"));
    // The name is the same as before, yet the listing has to be read again and the capture started
    // anew, since number 3 no longer means lo.
    controller.mainWindowCmdHandler(Controller::CMD_SELECT_INTERFACE, QStringLiteral("lo"));
    QTRY_VERIFY(arguments.exists());
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    QVERIFY(arguments.readAll().contains("\n-i 5\n"));
    // Exactly one capture has ended, the one on number 3; the new one goes on.
    QTRY_COMPARE(log->lines().count(QStringLiteral("[WINDUMP] Capture not saved !")), 1);
    // The change is not shown as a stop and a start: to the technician the scan never paused.
    QCOMPARE(recorder.items, QList<Item> {});
}

// What one scan's capture program left unfinished never joins the next scan's
// first line (which would pair one device's MAC with another's address).
void TestDeviceList::unfinishedLineOfOneScanJoinsNothing()
{
    const QByteArray first = announcement(deviceMac, "192.168.0.10");
    // The text is cut after "arp who" and has no line feed, so the first scan ends in the middle
    // of a line that already holds this device's MAC.
    QVERIFY(writeFile(QStringLiteral("script.txt"), scriptLine(first.left(first.indexOf("arp who") + 7))));
    Controller controller;
    ItemRecorder recorder(&controller);
    startController(controller, 1);
    controller.mainWindowCmdHandler(Controller::CMD_START_SCAN, QString());
    // The file with the process number shows that the capture program is running, so the stop
    // below really stops one.
    QTRY_VERIFY(QFile::exists(QStringLiteral("script.txt.pid")));
    controller.mainWindowCmdHandler(Controller::CMD_STOP_SCAN, QString());
    // The first capture has to be finished before the script is replaced and the next scan begins.
    QTRY_COMPARE(log->lines().count(QStringLiteral("[WINDUMP] Capture not saved !")), 1);

    QVERIFY(writeFile(QStringLiteral("script.txt"), scriptLine(announcement(numberedMac(7), "10.0.0.7"))));
    controller.mainWindowCmdHandler(Controller::CMD_START_SCAN, QString());
    QTRY_COMPARE(recorder.items.size(), 1);
    // Had the halves been joined, the line would have begun with the first device's MAC and ended
    // with 10.0.0.7. The entry must hold the second device's own MAC.
    QCOMPARE(recorder.items.constFirst(), Item(Controller::ITEM_NEW_DEVICE, entry(0, numberedMac(7), "10.0.0.7")));
}

// The command line chooses its interface before the capture thread runs: the
// capture program's listing in the working folder decides.
void TestDeviceList::chooseInterface_data()
{
    QTest::addColumn<bool>("program");
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("chosen");

    QTest::newRow("listed") << true << QByteArray("2.lo (Loopback)\n") << "lo" << true;
    // The interface exists on the machine, but without a number in the listing the capture program
    // cannot be told to use it.
    QTest::newRow("not in the listing") << true << QByteArray("1.eth7\n") << "lo" << false;
    // The listing is good, but the name asked for is not in it, and no other interface is taken in
    // its place.
    QTest::newRow("no such interface") << true << QByteArray("2.lo (Loopback)\n") << "no-such-interface" << false;
    QTest::newRow("no capture program") << false << QByteArray("2.lo (Loopback)\n") << "lo" << false;
}

void TestDeviceList::chooseInterface()
{
    QFETCH(bool, program);
    QFETCH(QByteArray, listing);
    QFETCH(QString, name);
    QFETCH(bool, chosen);
    if (program)
        QVERIFY(QFile::link(QStringLiteral(CAPTURE_DOUBLE), QStringLiteral("WinDump.exe")));
    QVERIFY(writeFile(QStringLiteral("listing.txt"), listing));
    // start() is not called in this test, so chooseInterface() has to find the program and read
    // its listing by itself.
    Controller controller;
    MessageReceiver receiver;
    connect(&controller, &Controller::sigMessageToUpperLayer, &receiver, &MessageReceiver::messageFromLowerLayer);

    QCOMPARE(controller.chooseInterface(name), chosen);
    if (chosen)
        QCOMPARE(ControllerProbe::interfaceName(controller), name);
    // A missing program is reported with the folder that was searched, which is the current one.
    if (!program)
        QCOMPARE(receiver.messages,
                 QList<MessageReceiver::Message> {
                         MessageReceiver::Message(0, "Windump not found at " + QDir::currentPath())});
}

// A device named on the command line is listed as its announcement would list
// it, reached through the chosen interface; texts no device has are refused.
void TestDeviceList::listDeviceNamedByCommandLine()
{
    QVERIFY(QFile::link(QStringLiteral(CAPTURE_DOUBLE), QStringLiteral("WinDump.exe")));
    QVERIFY(writeFile(QStringLiteral("listing.txt"), "2.lo (Loopback)\n"));
    Controller controller;
    ItemRecorder recorder(&controller);
    QVERIFY(controller.chooseInterface(QStringLiteral("lo")));

    // Five groups instead of six, then a loopback address. The single item expected below shows
    // that neither refusal left an entry behind.
    QVERIFY(!controller.listDevice(QStringLiteral("00:11:22:33:44"), QStringLiteral("192.168.0.10")));
    QVERIFY(!controller.listDevice(deviceMac, QStringLiteral("127.0.0.1")));
    QVERIFY(controller.listDevice(deviceMac, QStringLiteral("192.168.0.10")));
    QCOMPARE(recorder.items, QList<Item> {Item(Controller::ITEM_NEW_DEVICE, entry(0, deviceMac, "192.168.0.10"))});
    // The lookup by MAC gives the position and deviceAt() the object, which is checked before use.
    Sensor *sensor = controller.deviceAt(controller.positionOf(deviceMac));
    QVERIFY(sensor);
    QCOMPARE(sensor->getIp(), QStringLiteral("192.168.0.10"));
    // The interface comes from chooseInterface() above, as no scan has run that could have set it.
    QCOMPARE(sensor->getCaptureInterface(), QStringLiteral("lo"));
}

// Provides main() with the application object and runs the slots. The moc include after it is
// needed because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestDeviceList)
#include "tst_devicelist.moc"
