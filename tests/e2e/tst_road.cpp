// The road of one device, from scan to new parameters verified after the
// reboot, through the real program:
// the main window and the device window driven by their widgets, the capture
// stand-in on the lab's veth, the command interpreter and netsh stand-ins changing
// the pc namespace's addresses, and Modbus to the simulated device. The case
// "twins" has two devices at the same address on the lab's one segment; in the
// case "ignored" the device answers the write but keeps its old parameters; the
// case "cabinet" commissions three devices from a plan with Configure all planned.
//
// run_road.sh brings the lab up, copies the staged working folder and runs one case
// of this test inside the lab's pc namespace; the case is the test function's name.

#include "commissioningreport.h"
#include "controller.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "modalcloser.h"
#include "netsh.h"
#include "sensorwindow.h"
#include "testfiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextStream>

#include <csignal>
#include <functional>

namespace {

const QString deviceMac = QStringLiteral("00:11:22:33:44:55");
// The lab's second device, on the same segment in the case of two devices.
const QString secondDeviceMac = QStringLiteral("00:11:22:33:44:66");
const QString logName = QStringLiteral("001122334455.log");
const QString backupName = QStringLiteral("001122334455.bak");
const QString verifyName = QStringLiteral("001122334455.verify");
// Booting, the simulated device announces itself within a second; the capture
// reaches the list within about 100 ms after that.
constexpr int announcementWaitMs = 10000;

// Step timings go straight to the test's output: the log capture takes the debug stream.
void report(const QString &text)
{
    QTextStream(stdout) << "TIMING: " << text << Qt::endl;
}

QString environment(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

QString readText(const QString &name)
{
    return QString::fromLatin1(readFile(name));
}

// The IPv4 addresses of an interface as "address/prefix".
QStringList ipv4Addresses(const QString &interfaceName)
{
    QStringList addresses;
    const QList<QNetworkAddressEntry> entries = QNetworkInterface::interfaceFromName(interfaceName).addressEntries();
    for (const QNetworkAddressEntry &entry : entries) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
            addresses << entry.ip().toString() + QLatin1Char('/') + QString::number(entry.prefixLength());
    }
    return addresses;
}

} // namespace

class TestRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void outside();
    void inside();
    void gone();
    void twins();
    void ignored();
    void cabinet();
    void found();
    void foundTwins();

private:
    struct Road;

    // Steps 1 and 2 of the road: the lab's interface picked.
    void pickInterface(Road &road);
    // Steps 1 to 3 of the road: the lab's interface picked, the scan started.
    void startScan(Road &road);
    // Steps 1 to 5 of the road, common to every case but twins: opens the device window.
    void scanAndOpen(Road &road, SensorWindow **sensor);
    // Step 5: the first entry selected and opened.
    void openFirstEntry(Road &road, SensorWindow **sensor);
    void rebootDevice(int device = 1);
    void stopDevice();
    bool lab(const QStringList &arguments);
    QString simulatorLog(const QString &name = QStringLiteral("sensor-sim.log")) const;

    QString workFolder;
    QString veth;
    QString originalFolder;
};

// The program as main() builds it, plus what the test watches on the way.
struct TestRoad::Road
{
    Road()
        : window(&controller)
    {
        controller.start(QThread::InheritPriority);
        window.show();
        QObject::connect(&controller, &Controller::sigControllerNewItem, &controller,
                         [this](Controller::itemId item, const QString &) {
                             if (item == Controller::ITEM_NEW_DEVICE || item == Controller::ITEM_UPDATED_DEVICE)
                                 lastEntryAt = QDateTime::currentDateTime();
                         });
    }

    template<typename T> T *child(const char *name) const { return window.findChild<T *>(QLatin1String(name)); }

    QListWidget *list() const { return child<QListWidget>("listWidget_ScanResults"); }

    // When the device's first announcement after log line `since` was captured,
    // from the capture program's time stamp. A booting device announces itself
    // several times; the first one makes the entry.
    QDateTime announcementCaptured(int since) const
    {
        static const QRegularExpression stamp(
                QStringLiteral(R"(^\[WINDUMP\] Line "(\d\d:\d\d:\d\d\.\d{6}) \S+ > .* arp who-has (\S+) tell \2)"));
        const QStringList lines = log.lines();
        for (int i = since; i < lines.size(); ++i) {
            const QRegularExpressionMatch match = stamp.match(lines.at(i));
            if (match.hasMatch())
                return QDateTime(QDate::currentDate(),
                                 QTime::fromString(match.captured(1).left(12), QStringLiteral("hh:mm:ss.zzz")));
        }
        return QDateTime();
    }

    LogCapture log;
    Controller controller;
    MainWindow window;
    // Runs while a message box is open, before it is closed.
    std::function<void()> onMessage;
    ModalCloser closer {[this](QWidget *) {
        if (onMessage)
            onMessage();
    }};
    QDateTime lastEntryAt;
};

void TestRoad::initTestCase()
{
    // The window's pictures, as the program has them.
    Q_INIT_RESOURCE(images);
    workFolder = environment("MIRALTO_E2E_WORKDIR");
    veth = environment("LAB_PC_IFACE");
    if (workFolder.isEmpty() || veth.isEmpty() || environment("MIRALTO_LAB").isEmpty())
        QSKIP("runs inside the lab only: use run_road.sh");
    originalFolder = QDir::currentPath();
    // The program finds config.xml, WinDump.exe and its scripts in the working folder,
    // and the command interpreter stand-in beside itself.
    QVERIFY(QDir::setCurrent(workFolder));
    Netsh::setInterpreterProgram(workFolder + QLatin1String("/cmd"));
    // The capture time stamp of an announcement comes from the per-line log.
    QLoggingCategory::setFilterRules(QStringLiteral("miralto.capture.lines.debug=true"));
    QVERIFY(readText(QStringLiteral("config.xml")).contains(QLatin1String("<macfilter>00:11:22</macfilter>")));
}

void TestRoad::init()
{
    for (const QString &name : {logName, backupName, verifyName, QStringLiteral("restore.txt"),
                                QStringLiteral("restore.done"), QStringLiteral("tmp.txt")})
        QFile::remove(name);
}

void TestRoad::cleanup()
{
    // The device windows are top-level widgets of their own; the Controller deletes them.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

bool TestRoad::lab(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(environment("MIRALTO_LAB"), arguments);
    // The event loop keeps running meanwhile, as it would for a user: captured
    // lines reach the device list while the device is still booting.
    if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 30000))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void TestRoad::rebootDevice(int device)
{
    QVERIFY2(lab({QStringLiteral("reboot-device"), QString::number(device)}),
             "the lab could not reboot the simulated device");
}

// Ends the simulated device by its process id, as a power cut would.
void TestRoad::stopDevice()
{
    const QString pidFile = environment("MIRALTO_LAB_STATE_DIR") + QLatin1String("/sensor-sim.pid");
    bool ok = false;
    const qint64 pid = readText(pidFile).trimmed().toLongLong(&ok);
    QVERIFY2(ok && pid > 0, qPrintable(QLatin1String("no simulator pid in ") + pidFile));
    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QLatin1String("/proc/") + QString::number(pid)), 5000);
}

QString TestRoad::simulatorLog(const QString &name) const
{
    return readText(environment("MIRALTO_LAB_STATE_DIR") + QLatin1Char('/') + name);
}

void TestRoad::pickInterface(Road &road)
{
    // 1. The interface box lists the lab's veth.
    auto *interfaces = road.child<QComboBox>("comboBox_NetInterfaceSelector");
    const int vethAt = interfaces->findText(veth);
    QVERIFY2(vethAt >= 0, qPrintable(veth + QLatin1String(" is not in the interface box")));

    // 2. The technician picks the veth with the keyboard (each key activates an entry);
    //    the capture program's device listing gives its capture number.
    interfaces->setFocus();
    if (interfaces->currentIndex() == vethAt)
        QTest::keyClick(interfaces, vethAt + 1 < interfaces->count() ? Qt::Key_Down : Qt::Key_Up);
    while (interfaces->currentIndex() < vethAt)
        QTest::keyClick(interfaces, Qt::Key_Down);
    while (interfaces->currentIndex() > vethAt)
        QTest::keyClick(interfaces, Qt::Key_Up);
    QVERIFY2(road.log.lines().contains(QStringLiteral("[WINDUMP] Interface selected : \"%1\"").arg(veth)),
             "the capture program's device listing gave the veth no number");
}

void TestRoad::startScan(Road &road)
{
    pickInterface(road);
    if (QTest::currentTestFailed())
        return;

    // 3. SCAN.
    const int messagesBefore = road.closer.texts().size();
    QTest::mouseClick(road.child<QPushButton>("pushButton_Scan"), Qt::LeftButton);
    QCOMPARE(road.closer.texts().mid(messagesBefore), QStringList("INFO: Scanning started, please reboot the device"));
    QVERIFY(road.child<QLabel>("label_capturing")->text().contains(QLatin1String("Scanning")));
}

void TestRoad::scanAndOpen(Road &road, SensorWindow **sensor)
{
    startScan(road);
    if (QTest::currentTestFailed())
        return;

    // 4. The device reboots and announces itself.
    const int bootLine = road.log.lines().size();
    rebootDevice();
    QListWidget *list = road.list();
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, announcementWaitMs);
    QCOMPARE(list->item(0)->text(), QStringLiteral("0 - MAC %1 - IP 192.168.0.10").arg(deviceMac));
    const QDateTime captured = road.announcementCaptured(bootLine);
    QVERIFY(captured.isValid());
    report(QStringLiteral("ARP to entry: %1 ms (captured %2, listed %3)")
                   .arg(captured.msecsTo(road.lastEntryAt))
                   .arg(captured.toString(QStringLiteral("hh:mm:ss.zzz")),
                        road.lastEntryAt.toString(QStringLiteral("hh:mm:ss.zzz"))));

    openFirstEntry(road, sensor);
}

void TestRoad::openFirstEntry(Road &road, SensorWindow **sensor)
{
    // 5. Select the entry and open it: the scan pauses while the device is
    //    read and runs again once the device window opens.
    QListWidget *list = road.list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(0)).center());
    QTest::mouseClick(road.child<QPushButton>("pushButton_ConfigDevice"), Qt::LeftButton);
    QVERIFY(road.log.lines().contains(QStringLiteral("[WINDUMP] Stop Capture !")));
    QVERIFY(road.child<QLabel>("label_capturing")->text().contains(QLatin1String("Scanning")));
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<SensorWindow *>(widget); window && window->isVisible())
            *sensor = window;
    }
    if (!*sensor)
        QFAIL("no device window opened");
    const auto *note = (*sensor)->findChild<QLabel *>(QStringLiteral("label_readStatus"));
    if (note && !note->isHidden() && note->text().contains(QLatin1String("could not confirm"))) {
        *sensor = nullptr;
        QSKIP("this build cannot read the PC's neighbour table, so no device can be confirmed");
    }
    QVERIFY2(QFile::exists(logName), qPrintable(note ? note->text() : QString()));
}

namespace {

QLineEdit *field(SensorWindow *sensor, const char *name)
{
    return sensor->findChild<QLineEdit *>(QLatin1String(name));
}

QStringList fields(SensorWindow *sensor)
{
    return {field(sensor, "lineEdit_ip")->text(), field(sensor, "lineEdit_mask")->text(),
            field(sensor, "lineEdit_gw")->text()};
}

void enter(SensorWindow *sensor, const char *name, const QString &text)
{
    QLineEdit *edit = field(sensor, name);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void enterNewParameters(SensorWindow *sensor)
{
    enter(sensor, "lineEdit_ip", QStringLiteral("192.168.1.20"));
    enter(sensor, "lineEdit_mask", QStringLiteral("255.255.255.0"));
    enter(sensor, "lineEdit_gw", QStringLiteral("192.168.1.1"));
    QVERIFY(sensor->findChild<QCheckBox *>(QStringLiteral("checkBox_autoconfig"))->isChecked());
}

QString record(const QString &ip, const QString &mask, const QString &gateway)
{
    return QStringLiteral("%1 %2 %3 %4 \r\n\n").arg(deviceMac, ip, mask, gateway);
}

} // namespace

void TestRoad::outside()
{
    Road road;
    SensorWindow *sensor = nullptr;
    scanAndOpen(road, &sensor);
    // Skipped inside scanAndOpen: no window to go on with.
    if (QTest::currentTestFailed() || !sensor)
        return;

    // The device lies outside the PC's subnet: it was read through the temporary
    // address, which is gone again; the device log file records what was read.
    QCOMPARE(fields(sensor), QStringList({"192.168.0.10", "255.255.255.0", "192.168.0.2"}));
    QCOMPARE(readText(logName), record("192.168.0.10", "255.255.255.0", "192.168.0.2"));
    QCOMPARE(ipv4Addresses(veth), QStringList("192.168.7.5/24"));

    // 6. New parameters, Apply with automatic configuration.
    enterNewParameters(sensor);
    QStringList addressesAtMessage;
    QString restoreScript;
    QString changeScript;
    QString simulatorAfterWrite;
    QElapsedTimer apply;
    qint64 messageAfterMs = -1;
    // The success message comes after the write and after the restore.
    road.onMessage = [&] {
        messageAfterMs = apply.elapsed();
        addressesAtMessage = ipv4Addresses(veth);
        // A restore script that ran and was checked is kept under this name.
        restoreScript = readText(QStringLiteral("restore.done"));
        changeScript = readText(QStringLiteral("tmp.txt"));
        simulatorAfterWrite = simulatorLog();
    };
    apply.start();
    QTest::mouseClick(sensor->findChild<QPushButton *>(QStringLiteral("pushButton_apply")), Qt::LeftButton);
    report(QStringLiteral("Apply to success message: %1 ms; with the restore: %2 ms")
                   .arg(messageAfterMs)
                   .arg(apply.elapsed()));

    // The device was written from the temporary address, which was gone again
    // before the message.
    QVERIFY2(QRegularExpression(QStringLiteral("request from 192\\.168\\.0\\.17:\\d+ transaction \\d+ unit 255 "
                                               "function 16 address 0xFA10 quantity 6"))
                     .match(simulatorAfterWrite)
                     .hasMatch(),
             qPrintable(simulatorAfterWrite));
    QCOMPARE(addressesAtMessage, QStringList("192.168.7.5/24"));
    QCOMPARE(restoreScript,
             QStringLiteral("pushd interface ip \r\ndelete address name=\"%1\" addr=192.168.0.17\r\npopd \r\n")
                     .arg(veth));
    QCOMPARE(changeScript,
             QStringLiteral(
                     "pushd interface ip \r\nadd address name=\"%1\" addr=192.168.0.17 mask=255.255.255.0\r\npopd \r\n")
                     .arg(veth));
    // The simulator decodes the 12 bytes of the block it was sent, and nothing else was written.
    QCOMPARE(simulatorAfterWrite.count(QLatin1String("stored pending")), 1);
    QVERIFY(simulatorAfterWrite.contains(QLatin1String("stored pending 192.168.1.20 255.255.255.0 192.168.1.1")));

    // 7. Hidden window, success message, the scan still running to see the
    //    reboot, entry marked, address removed, files rotated.
    QVERIFY(!sensor->isVisible());
    QCOMPARE(road.closer.texts().mid(1),
             QStringList({QStringLiteral("INFO: Reconfiguration succeded - New IP parameters active after reboot")}));
    road.onMessage = nullptr;
    QVERIFY(road.child<QLabel>("label_capturing")->text().contains(QLatin1String("Scanning")));
    QListWidgetItem *item = road.list()->item(0);
    QCOMPARE(item->text(), QStringLiteral("0 - MAC %1 - IP 192.168.0.10 - waiting for reboot").arg(deviceMac));
    QCOMPARE(item->foreground().color(), QColor(Qt::red));
    QCOMPARE(ipv4Addresses(veth), QStringList("192.168.7.5/24"));
    QCOMPARE(readText(backupName), record("192.168.0.10", "255.255.255.0", "192.168.0.2"));
    QCOMPARE(readText(logName), record("192.168.1.20", "255.255.255.0", "192.168.1.1"));

    // 8. The technician reboots the device: it announces its new address, is read
    //    back through a temporary address in its new subnet and shown verified.
    const int rebootLine = road.log.lines().size();
    rebootDevice();
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QStringLiteral("0 - MAC %1 - IP 192.168.1.20 - verified").arg(deviceMac),
                              announcementWaitMs);
    QCOMPARE(item->foreground().color(), QColor(0x00, 0x80, 0x00));
    QCOMPARE(road.list()->count(), 1);
    report(QStringLiteral("ARP to updated entry: %1 ms")
                   .arg(road.announcementCaptured(rebootLine).msecsTo(road.lastEntryAt)));
    QVERIFY(simulatorLog().contains(QLatin1String("connection from 192.168.1.27:")));
    QCOMPARE(ipv4Addresses(veth), QStringList("192.168.7.5/24"));
    // Nothing more was told: the scan start and the write's success.
    QCOMPARE(road.closer.texts().size(), 2);
    QVERIFY(QRegularExpression(QStringLiteral("^\\S+Z %1 verified written 192\\.168\\.1\\.20 255\\.255\\.255\\.0 "
                                              "192\\.168\\.1\\.1 read 192\\.168\\.1\\.20 255\\.255\\.255\\.0 "
                                              "192\\.168\\.1\\.1\n$")
                                       .arg(deviceMac))
                    .match(readText(verifyName))
                    .hasMatch());
}

// The device answers the write as if it took it but boots with its old
// parameters: it announces its old address, a mismatch at once.
void TestRoad::ignored()
{
    Road road;
    SensorWindow *sensor = nullptr;
    scanAndOpen(road, &sensor);
    // Skipped inside scanAndOpen: no window to go on with.
    if (QTest::currentTestFailed() || !sensor)
        return;

    enterNewParameters(sensor);
    QTest::mouseClick(sensor->findChild<QPushButton *>(QStringLiteral("pushButton_apply")), Qt::LeftButton);
    QVERIFY(simulatorLog().contains(QLatin1String("ignored 192.168.1.20 255.255.255.0 192.168.1.1")));
    // The scan, paused for the read, runs again, whether its capture program
    // started before the click or after it: every announcement of the reboot
    // is counted below, so the capture must run before the reboot.
    QTRY_VERIFY(road.log.lines().lastIndexOf(QStringLiteral("[WINDUMP] Capture program started")) >
                road.log.lines().lastIndexOf(QStringLiteral("[WINDUMP] Stop Capture !")));
    QListWidgetItem *item = road.list()->item(0);
    QCOMPARE(item->text(), QStringLiteral("0 - MAC %1 - IP 192.168.0.10 - waiting for reboot").arg(deviceMac));

    const int rebootLine = road.log.lines().size();
    rebootDevice();
    QTRY_COMPARE_WITH_TIMEOUT(
            item->text(),
            QStringLiteral("0 - MAC %1 - IP 192.168.0.10 - mismatch: the device announced 192.168.0.10").arg(deviceMac),
            announcementWaitMs);
    QCOMPARE(item->foreground().color(), QColor(Qt::red));
    QVERIFY(QRegularExpression(QStringLiteral("^\\S+Z %1 mismatch written 192\\.168\\.1\\.20 255\\.255\\.255\\.0 "
                                              "192\\.168\\.1\\.1 announced 192\\.168\\.0\\.10\n$")
                                       .arg(deviceMac))
                    .match(readText(verifyName))
                    .hasMatch());
    // Its further announcements of the same boot (three in all) verify nothing more.
    const auto announcements = [&road, rebootLine] {
        return road.log.lines().mid(rebootLine).filter(QStringLiteral("[WINDUMP] Line")).size();
    };
    QTRY_COMPARE_WITH_TIMEOUT(announcements(), 3, announcementWaitMs);
    QCoreApplication::processEvents();
    QCOMPARE(readText(verifyName).count(QLatin1Char('\n')), 1);
}

void TestRoad::inside()
{
    Road road;
    SensorWindow *sensor = nullptr;
    scanAndOpen(road, &sensor);
    // Skipped inside scanAndOpen: no window to go on with.
    if (QTest::currentTestFailed() || !sensor)
        return;

    // In the PC's subnet the read succeeds: the device's own mask and gateway.
    QCOMPARE(fields(sensor), QStringList({"192.168.0.10", "255.255.255.0", "192.168.0.2"}));
    QCOMPARE(readText(logName), record("192.168.0.10", "255.255.255.0", "192.168.0.2"));

    enterNewParameters(sensor);
    QTest::mouseClick(sensor->findChild<QPushButton *>(QStringLiteral("pushButton_apply")), Qt::LeftButton);
    QVERIFY(road.log.lines().contains(QStringLiteral("[CONTROLLER] Network change unnecessary")));
    for (const char *script : {"restore.txt", "restore.done", "tmp.txt"})
        QVERIFY2(!QFile::exists(QLatin1String(script)), script);
    QCOMPARE(ipv4Addresses(veth), QStringList("192.168.0.5/24"));
    QVERIFY(road.closer.texts().contains(
            QLatin1String("INFO: Reconfiguration succeded - New IP parameters active after reboot")));
    QVERIFY(simulatorLog().contains(QLatin1String("stored pending 192.168.1.20 255.255.255.0 192.168.1.1")));
    QCOMPARE(readText(logName), record("192.168.1.20", "255.255.255.0", "192.168.1.1"));
}

void TestRoad::gone()
{
    Road road;
    SensorWindow *sensor = nullptr;
    scanAndOpen(road, &sensor);
    // Skipped inside scanAndOpen: no window to go on with.
    if (QTest::currentTestFailed() || !sensor)
        return;

    stopDevice();
    enterNewParameters(sensor);
    QTest::mouseClick(sensor->findChild<QPushButton *>(QStringLiteral("pushButton_apply")), Qt::LeftButton);

    QVERIFY(!sensor->isVisible());
    // The device is gone: no answer (or, once the progress dialog shows, the
    // closer's cancel); either way one failure message with its reason.
    const QStringList failures = road.closer.texts().filter(QStringLiteral("ERROR: Reconfiguration failed: "));
    QVERIFY2(failures.size() == 1, qPrintable(road.closer.texts().join(QLatin1String(" | "))));
    QVERIFY(road.log.lines().contains(QStringLiteral("[CONTROLLER] Network restore : true")));
    QCOMPARE(ipv4Addresses(veth), QStringList("192.168.7.5/24"));
    // Nothing was written: the device log file still holds what the window was opened with.
    QVERIFY(!QFile::exists(backupName));
    QCOMPARE(readText(logName), record("192.168.0.10", "255.255.255.0", "192.168.0.2"));
}

namespace {

QStringList entryTexts(const QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

} // namespace

// Two new devices on one segment both hold the factory address: both are listed and
// marked, and neither is read, so no answer can come from the wrong device.
void TestRoad::twins()
{
    Road road;
    startScan(road);
    if (QTest::currentTestFailed())
        return;

    rebootDevice(1);
    QListWidget *list = road.list();
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, announcementWaitMs);
    rebootDevice(2);
    QTRY_COMPARE_WITH_TIMEOUT(
            entryTexts(list),
            QStringList({QStringLiteral("0 - MAC %1 - IP 192.168.0.10 - address also used by entry 1").arg(deviceMac),
                         QStringLiteral("1 - MAC %1 - IP 192.168.0.10 - address also used by entry 0")
                                 .arg(secondDeviceMac)}),
            announcementWaitMs);

    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(0)).center());
    QTest::mouseClick(road.child<QPushButton>("pushButton_ConfigDevice"), Qt::LeftButton);
    QTRY_COMPARE(road.closer.texts(),
                 QStringList({QStringLiteral("INFO: Scanning started, please reboot the device"),
                              QStringLiteral("WARNING: Another listed device (entry 1) announced the same address "
                                             "192.168.0.10, so Miralto cannot tell which device would answer: "
                                             "nothing was read or written. Power one device at a time (then CLEAR "
                                             "the list and scan again), or give the other device another address "
                                             "first.")}));
    // Refused before any contact: the PC's address is untouched and no device was reached.
    QCOMPARE(ipv4Addresses(veth), QStringList("192.168.7.5/24"));
    for (const char *script : {"restore.txt", "restore.done", "tmp.txt"})
        QVERIFY2(!QFile::exists(QLatin1String(script)), script);
    for (const QString &name : {QStringLiteral("sensor-sim.log"), QStringLiteral("sensor-sim2.log")}) {
        const QString log = simulatorLog(name);
        QVERIFY2(log.contains(QLatin1String(" complete")), qPrintable(name + QLatin1String(" is empty")));
        QVERIFY2(!log.contains(QLatin1String("connection from")), qPrintable(log));
    }

    // The technician powers the second device off, clears the list and scans again:
    // the first device alone announces the address, and it is read.
    QVERIFY2(lab({QStringLiteral("power-off"), QStringLiteral("2")}), "the lab could not power device 2 off");
    QTest::mouseClick(road.child<QPushButton>("pushButton_Clear"), Qt::LeftButton);
    QTRY_COMPARE(list->count(), 0);
    QTest::mouseClick(road.child<QPushButton>("pushButton_Scan"), Qt::LeftButton);
    rebootDevice(1);
    QTRY_COMPARE_WITH_TIMEOUT(entryTexts(list),
                              QStringList(QStringLiteral("0 - MAC %1 - IP 192.168.0.10").arg(deviceMac)),
                              announcementWaitMs);
    SensorWindow *sensor = nullptr;
    openFirstEntry(road, &sensor);
    if (QTest::currentTestFailed() || !sensor)
        return;
    QCOMPARE(fields(sensor), QStringList({"192.168.0.10", "255.255.255.0", "192.168.0.2"}));
    QCOMPARE(readText(logName), record("192.168.0.10", "255.255.255.0", "192.168.0.2"));
    QCOMPARE(ipv4Addresses(veth), QStringList("192.168.7.5/24"));
    QVERIFY(simulatorLog().contains(QLatin1String("connection from 192.168.0.17:")));
    QVERIFY(!simulatorLog(QStringLiteral("sensor-sim2.log")).contains(QLatin1String("connection from")));
}

namespace {

// Answers a file dialog with path, a text question (the subnet to search) with
// text and a question with Yes; other boxes are closed.
void answer(QWidget *dialog, const QString &text)
{
    if (auto *input = qobject_cast<QInputDialog *>(dialog)) {
        input->setTextValue(text);
        input->accept();
    } else if (auto *fileDialog = qobject_cast<QFileDialog *>(dialog)) {
        fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(text);
        static_cast<QDialog *>(fileDialog)->accept();
    } else if (auto *box = qobject_cast<QMessageBox *>(dialog); box && box->button(QMessageBox::Yes)) {
        box->button(QMessageBox::Yes)->click();
    }
}

// The parameters a simulated device runs with since its last boot, from its log.
QString currentParameters(const QString &log)
{
    static const QRegularExpression boot(QStringLiteral("boot \\d+: parameters ([^;]*);"));
    QString parameters;
    for (QRegularExpressionMatchIterator match = boot.globalMatch(log); match.hasNext();)
        parameters = match.next().captured(1);
    return parameters;
}

} // namespace

// A cabinet of three new devices, all at the factory address, powered on one after
// another and commissioned from a plan with Configure all planned: each one is
// written while it is the only device at the factory address, verified after its
// reboot, and the report holds a row per device. The third device ignores the
// write: a mismatch.
void TestRoad::cabinet()
{
    const QStringList macs {deviceMac, secondDeviceMac, QStringLiteral("00:11:22:33:44:77")};
    const QStringList names {QStringLiteral("Pump"), QStringLiteral("Valve"), QStringLiteral("Fan")};
    const QStringList planned {QStringLiteral("192.168.0.21"), QStringLiteral("192.168.0.22"),
                               QStringLiteral("192.168.0.23")};
    // The lab boots every device with "up": the cabinet starts without power.
    for (int device = 1; device <= 3; ++device)
        QVERIFY2(lab({QStringLiteral("power-off"), QString::number(device)}), "the lab could not power a device off");

    Road road;
    QString answerPath;
    road.onMessage = [&] { answer(QApplication::activeModalWidget(), answerPath); };
    QElapsedTimer elapsed;
    elapsed.start();

    // A plan with a bad row is refused with its line; nothing is loaded.
    answerPath = QDir::current().filePath(QStringLiteral("bad-plan.csv"));
    QVERIFY(writeFile(answerPath,
                      "MAC;IP;Mask;Gateway;Name\n00:11:22:33:44:55;192.168.0.21;255.255.255.0;192.168.0.1;Pump\n"
                      ";192.168.0.300;255.255.255.0;192.168.0.1;Valve\n"));
    // Loaded as File > Load Plan loads the chosen file (the dialog itself is
    // the window test's: its file-info thread is Qt's own).
    road.controller.loadPlan(answerPath);
    QCOMPARE(road.closer.texts().size(), 1);
    QVERIFY2(road.closer.texts().constFirst().startsWith(QLatin1String("ERROR: Cannot load the plan ")) &&
                     road.closer.texts().constFirst().contains(QLatin1String(": Line 3: ")),
             qPrintable(road.closer.texts().constFirst()));
    QVERIFY(road.controller.plan().isEmpty());

    // The plan: two devices by MAC, the second device as the next new one. The
    // planned addresses lie in the factory subnet, outside the PC's.
    answerPath = QDir::current().filePath(QStringLiteral("plan.csv"));
    QByteArray plan("MAC;IP;Mask;Gateway;Name\n");
    for (int device = 0; device < 3; ++device)
        plan += (device == 1 ? QString() : macs.at(device)).toLatin1() + ';' + planned.at(device).toLatin1() +
                ";255.255.255.0;192.168.0.1;" + names.at(device).toLatin1() + '\n';
    QVERIFY(writeFile(answerPath, plan));
    road.controller.loadPlan(answerPath);
    QCOMPARE(road.closer.texts().constLast(), QStringLiteral("INFO: Plan loaded: 3 devices"));

    startScan(road);
    if (QTest::currentTestFailed())
        return;
    QListWidget *list = road.list();
    QAction *configure = road.child<QAction>("actionConfigurePlanned");
    const auto entry = [&](int device, const QString &ip) {
        return QStringLiteral("%1 - MAC %2 - IP %3 - plan: %4 -> %5")
                .arg(QString::number(device), macs.at(device), ip, names.at(device), planned.at(device));
    };

    for (int device = 0; device < 3; ++device) {
        // Powered on, the device announces the factory address. The one before it
        // still waits for its reboot at the same address: both are marked.
        QVERIFY2(lab({QStringLiteral("power-on"), QString::number(device + 1)}), "the lab could not power a device on");
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), device + 1, announcementWaitMs);
        if (device > 0) {
            QTRY_COMPARE_WITH_TIMEOUT(list->item(device)->text(),
                                      entry(device, QStringLiteral("192.168.0.10")) +
                                              QStringLiteral(" - address also used by entry %1").arg(device - 1),
                                      announcementWaitMs);
            QCOMPARE(list->item(device - 1)->text(),
                     entry(device - 1, QStringLiteral("192.168.0.10")) +
                             QStringLiteral(" - address also used by entry %1 - waiting for reboot").arg(device));
            if (device == 1) {
                // Configure all planned now: the new device is refused with its reason,
                // before any contact; the one that waits for its reboot is left alone.
                const int before = road.closer.texts().size();
                emit road.child<QMenu>("menuFile")->aboutToShow();
                configure->trigger();
                const QStringList refusal = road.closer.texts().mid(before);
                QCOMPARE(refusal.size(), 2);
                QCOMPARE(refusal.at(0).section(QLatin1Char('\n'), 0, 1),
                         QStringLiteral("Write the planned parameters to 1 listed device?\n%1").arg(macs.at(1)));
                QVERIFY2(refusal.at(1).startsWith(QLatin1String(
                                 "WARNING: 0 of 1 planned devices took their parameters; each takes them when it "
                                 "next boots.\nAnother listed device (entry 0) announced the same address "
                                 "192.168.0.10")),
                         qPrintable(refusal.at(1)));
                QVERIFY(!simulatorLog(QStringLiteral("sensor-sim2.log")).contains(QLatin1String("connection from")));
                QVERIFY(list->item(0)->text().endsWith(QLatin1String(" - waiting for reboot")));
            }
            // The one before reboots to its planned address: the marks clear.
            rebootDevice(device);
            QTRY_COMPARE_WITH_TIMEOUT(list->item(device - 1)->text(),
                                      entry(device - 1, planned.at(device - 1)) + QStringLiteral(" - verified"),
                                      announcementWaitMs);
            QCOMPARE(list->item(device - 1)->foreground().color(), QColor(0x00, 0x80, 0x00));
            QCOMPARE(list->item(device)->text(), entry(device, QStringLiteral("192.168.0.10")));
        } else {
            QCOMPARE(list->item(0)->text(), entry(0, QStringLiteral("192.168.0.10")));
        }

        // Configure all planned asks once and writes the one device that is not done yet.
        const int messages = road.closer.texts().size();
        emit road.child<QMenu>("menuFile")->aboutToShow();
        QVERIFY(configure->isEnabled());
        configure->trigger();
        const QStringList texts = road.closer.texts().mid(messages);
        QVERIFY2(texts.size() >= 2, qPrintable(texts.join(QLatin1String(" | "))));
        QCOMPARE(texts.at(0).section(QLatin1Char('\n'), 0, 1),
                 QStringLiteral("Write the planned parameters to 1 listed device?\n%1").arg(macs.at(device)));
        QVERIFY2(texts.contains(QStringLiteral(
                         "INFO: 1 of 1 planned devices took their parameters; each takes them when it next "
                         "boots.\nFile > Export Report saves what was done to each device.")),
                 qPrintable(texts.join(QLatin1String(" | "))));
        QTRY_COMPARE_WITH_TIMEOUT(list->item(device)->text(),
                                  entry(device, QStringLiteral("192.168.0.10")) +
                                          QStringLiteral(" - waiting for reboot"),
                                  announcementWaitMs);
    }

    // The third device ignores the write: it comes back at the factory address.
    rebootDevice(3);
    QTRY_COMPARE_WITH_TIMEOUT(list->item(2)->text(),
                              entry(2, QStringLiteral("192.168.0.10")) +
                                      QStringLiteral(" - mismatch: the device announced 192.168.0.10"),
                              announcementWaitMs);
    QCOMPARE(list->item(2)->foreground().color(), QColor(Qt::red));
    QCOMPARE(ipv4Addresses(veth), QStringList("192.168.7.5/24"));
    // The README's pictures of a commissioned cabinet with its activity, and of
    // the interface box opened, when they are asked for.
    if (const QString pictures = environment("MIRALTO_SCREENSHOT_DIR"); !pictures.isEmpty()) {
        road.window.resize(1120, 760);
        QVERIFY(road.window.grab().save(QDir(pictures).filePath(QStringLiteral("lab-7-cabinet.png"))));
        auto *interfaces = road.child<QComboBox>("comboBox_NetInterfaceSelector");
        interfaces->showPopup();
        QTRY_VERIFY(interfaces->view()->isVisible());
        QVERIFY(interfaces->view()->window()->grab().save(
                QDir(pictures).filePath(QStringLiteral("interface-box.png"))));
        interfaces->hidePopup();
    }

    // File > Export Report: a row per device, checked against what each simulator runs with.
    answerPath = QDir::current().filePath(QStringLiteral("report.csv"));
    QString problem;
    QVERIFY2(road.controller.report()->save(answerPath, &problem), qPrintable(problem));
    QStringList rows = readText(answerPath).split(QLatin1String("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(rows.takeFirst(),
             QStringLiteral("Time,MAC,Name,IP before,Mask before,Gateway before,IP written,Mask "
                            "written,Gateway written,Verification,Failure"));
    QCOMPARE(rows.size(), 4);
    // The refused run is in it too, with its reason, between the writes; it
    // reached no device, so nothing stands as written.
    const QString refused = rows.takeAt(1);
    QCOMPARE(refused.section(QLatin1Char(','), 1, 9), QStringLiteral("%1,Valve,,,,,,,").arg(macs.at(1)));
    QVERIFY2(refused.contains(QLatin1String("Another listed device (entry 0) announced the same address 192.168.0.10")),
             qPrintable(refused));
    const QStringList simulatorLogs {QStringLiteral("sensor-sim.log"), QStringLiteral("sensor-sim2.log"),
                                     QStringLiteral("sensor-sim3.log")};
    for (int device = 0; device < 3; ++device) {
        const QStringList cells = rows.at(device).split(QLatin1Char(','));
        QCOMPARE(cells.size(), 11);
        QCOMPARE(cells.mid(1, 9),
                 QStringList({macs.at(device), names.at(device), "192.168.0.10", "255.255.255.0", "192.168.0.2",
                              planned.at(device), "255.255.255.0", "192.168.0.1",
                              device == 2 ? QStringLiteral("mismatch: the device announced 192.168.0.10")
                                          : QStringLiteral("verified")}));
        QCOMPARE(cells.at(10), QString());
        // The device runs with what the report says it took, or with what it had.
        const QString running = currentParameters(simulatorLog(simulatorLogs.at(device)));
        QCOMPARE(running,
                 device == 2 ? cells.mid(3, 3).join(QLatin1Char(' ')) : cells.mid(6, 3).join(QLatin1Char(' ')));
    }
    report(QStringLiteral("cabinet of three devices commissioned in %1 ms").arg(elapsed.elapsed()));
}

// Two devices that run already (neither is rebooted before it is found), the
// second at an address of its own. A search cancelled while it asks lists
// nothing and leaves the PC's address as it was. File > Find running devices
// then lists both: the first takes its plan row and is written by Configure
// all planned, the second is opened and written with Apply, each through the
// same confirmation of its MAC as an announced device, and the report holds a
// row for each.
void TestRoad::found()
{
    const QString planPath = QDir::current().filePath(QStringLiteral("plan.csv"));
    writeFile(planPath, "MAC;IP;Mask;Gateway;Name\n00:11:22:33:44:55;192.168.0.31;255.255.255.0;192.168.0.1;Pump\n");
    Road road;
    QString answerText;
    // The first search is cancelled while it asks; the second runs to its end.
    bool cancelled = false;
    const ModalCloser::Inspector cancelSearch =
            cancellingProgress(QStringLiteral("Searching 192.168.0.0/24"), &cancelled);
    road.onMessage = [&] {
        if (!cancelled)
            cancelSearch(QApplication::activeModalWidget());
        answer(QApplication::activeModalWidget(), answerText);
    };
    road.controller.loadPlan(planPath);
    QCOMPARE(road.closer.texts(), QStringList("INFO: Plan loaded: 1 device"));
    pickInterface(road);
    if (QTest::currentTestFailed())
        return;

    answerText = QStringLiteral("192.168.0.0/24");
    road.child<QAction>("actionFindRunning")->trigger();
    QVERIFY(cancelled);
    QCOMPARE(road.closer.texts().mid(1), QStringList("WARNING: The search for running devices was cancelled."));
    QCOMPARE(road.list()->count(), 0);
    QCOMPARE(ipv4Addresses(veth), QStringList("192.168.7.5/24"));
    QVERIFY(QFile::exists(QStringLiteral("restore.done")));

    road.child<QAction>("actionFindRunning")->trigger();
    QCOMPARE(road.closer.texts().mid(2),
             QStringList("INFO: 2 running devices found in 192.168.0.0/24, the parameters of 2 read; the list marks "
                         "them \"found running\"."));
    QListWidget *list = road.list();
    const QString first =
            QStringLiteral("0 - MAC %1 - IP 192.168.0.10 - plan: Pump -> 192.168.0.31 - found running").arg(deviceMac);
    QCOMPARE(entryTexts(list),
             QStringList({first, QStringLiteral("1 - MAC %1 - IP 192.168.0.21 - found running").arg(secondDeviceMac)}));
    QCOMPARE(ipv4Addresses(veth), QStringList("192.168.7.5/24"));
    QCOMPARE(readText(logName), record("192.168.0.10", "255.255.255.0", "192.168.0.2"));

    // The second device, opened and written with Apply. (Opening a device
    // stops the scan, which ends every wait for a reboot: so it comes first.)
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(1)).center());
    QTest::mouseClick(road.child<QPushButton>("pushButton_ConfigDevice"), Qt::LeftButton);
    SensorWindow *sensor = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<SensorWindow *>(widget); window && window->isVisible())
            sensor = window;
    }
    QVERIFY2(sensor, "no device window opened");
    QCOMPARE(fields(sensor), QStringList({"192.168.0.21", "255.255.255.0", "192.168.0.1"}));
    enterNewParameters(sensor);
    int messages = road.closer.texts().size();
    QTest::mouseClick(sensor->findChild<QPushButton *>(QStringLiteral("pushButton_apply")), Qt::LeftButton);
    QVERIFY2(road.closer.texts().mid(messages).contains(
                     QLatin1String("INFO: Reconfiguration succeded - New IP parameters active after reboot")),
             qPrintable(road.closer.texts().mid(messages).join(QLatin1String(" | "))));
    QVERIFY(simulatorLog(QStringLiteral("sensor-sim2.log"))
                    .contains(QLatin1String("stored pending 192.168.1.20 255.255.255.0 192.168.1.1")));
    // Written once the neighbour table named the device's MAC for its address.
    QVERIFY(!road.log.lines()
                     .filter(QRegularExpression(
                             QStringLiteral("^\\[SENSOR\\] Neighbour of \"192\\.168\\.0\\.21\" : \"%1\"$")
                                     .arg(secondDeviceMac),
                             QRegularExpression::CaseInsensitiveOption))
                     .isEmpty());
    QCOMPARE(ipv4Addresses(veth), QStringList("192.168.7.5/24"));

    // Configure all planned writes the found device its row.
    messages = road.closer.texts().size();
    emit road.child<QMenu>("menuFile")->aboutToShow();
    QAction *configure = road.child<QAction>("actionConfigurePlanned");
    QVERIFY(configure->isEnabled());
    configure->trigger();
    const QStringList texts = road.closer.texts().mid(messages);
    QVERIFY2(texts.size() >= 2, qPrintable(texts.join(QLatin1String(" | "))));
    QCOMPARE(texts.at(0).section(QLatin1Char('\n'), 0, 1),
             QStringLiteral("Write the planned parameters to 1 listed device?\n%1").arg(deviceMac));
    QVERIFY2(texts.contains(QStringLiteral("INFO: 1 of 1 planned devices took their parameters; each takes them when "
                                           "it next boots.\nFile > Export Report saves what was done to each "
                                           "device.")),
             qPrintable(texts.join(QLatin1String(" | "))));
    QVERIFY(simulatorLog().contains(QLatin1String("stored pending 192.168.0.31 255.255.255.0 192.168.0.1")));
    QTRY_COMPARE_WITH_TIMEOUT(list->item(0)->text(), first + QStringLiteral(" - waiting for reboot"),
                              announcementWaitMs);

    // The first device reboots to its planned address and is verified.
    rebootDevice(1);
    QTRY_VERIFY2_WITH_TIMEOUT(list->item(0)->text().endsWith(QLatin1String(" - verified")),
                              qPrintable(list->item(0)->text() + QLatin1Char('\n') +
                                         road.log.lines().mid(road.log.lines().size() - 40).join(QLatin1Char('\n'))),
                              announcementWaitMs);
    QCOMPARE(list->item(0)->text().section(QLatin1String(" - "), 0, 3),
             QStringLiteral("0 - MAC %1 - IP 192.168.0.31 - plan: Pump -> 192.168.0.31").arg(deviceMac));

    const QString reportPath = QDir::current().filePath(QStringLiteral("report.csv"));
    QString problem;
    QVERIFY2(road.controller.report()->save(reportPath, &problem), qPrintable(problem));
    QStringList rows = readText(reportPath).split(QLatin1String("\r\n"), Qt::SkipEmptyParts);
    rows.removeFirst();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).section(QLatin1Char(','), 1, 8),
             QStringLiteral("%1,,192.168.0.21,255.255.255.0,192.168.0.1,192.168.1.20,255.255.255.0,192.168.1.1")
                     .arg(secondDeviceMac));
    QCOMPARE(rows.at(0).section(QLatin1Char(','), 10), QString());
    QCOMPARE(rows.at(1).section(QLatin1Char(','), 1),
             QStringLiteral("%1,Pump,192.168.0.10,255.255.255.0,192.168.0.2,192.168.0.31,255.255.255.0,"
                            "192.168.0.1,verified,")
                     .arg(deviceMac));
}

// Two devices running at the factory address, neither rebooted: while a scan
// runs, a search hears both answer the PC's request for the address, lists
// both, each marked as sharing it with the other, and reads neither.
void TestRoad::foundTwins()
{
    Road road;
    const QString subnet = QStringLiteral("192.168.0.0/28");
    road.onMessage = [&] { answer(QApplication::activeModalWidget(), subnet); };
    const int scanLine = road.log.lines().size();
    startScan(road);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(road.log.lines().mid(scanLine).contains(QStringLiteral("[WINDUMP] Capture program started")));

    road.child<QAction>("actionFindRunning")->trigger();
    QListWidget *list = road.list();
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 2, announcementWaitMs);
    QStringList macsListed;
    for (int entry = 0; entry < 2; ++entry) {
        const QString text = list->item(entry)->text();
        QVERIFY2(
                text.startsWith(QStringLiteral("%1 - MAC ").arg(entry)) &&
                        text.contains(
                                QStringLiteral(" - IP 192.168.0.10 - address also used by entry %1 - ").arg(1 - entry)),
                qPrintable(text));
        macsListed << text.section(QLatin1String(" - "), 1, 1);
    }
    macsListed.sort();
    QCOMPARE(macsListed, QStringList({QStringLiteral("MAC ") + deviceMac, QStringLiteral("MAC ") + secondDeviceMac}));
    const QString outcome = road.closer.texts().constLast();
    QVERIFY2(outcome.startsWith(
                     QStringLiteral("WARNING: 1 running devices found in %1, the parameters of 0 read").arg(subnet)) &&
                     outcome.contains(QLatin1String("at 192.168.0.10: not read: Another listed device (entry ")),
             qPrintable(outcome));
    QCOMPARE(ipv4Addresses(veth), QStringList("192.168.7.5/24"));
    // The search's connection attempt may reach a device; no request does.
    for (const QString &name : {QStringLiteral("sensor-sim.log"), QStringLiteral("sensor-sim2.log")})
        QVERIFY2(!simulatorLog(name).contains(QLatin1String("request from")), qPrintable(simulatorLog(name)));
}

QTEST_MAIN(TestRoad)
#include "tst_road.moc"
