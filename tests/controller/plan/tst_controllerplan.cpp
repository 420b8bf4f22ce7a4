// The Controller with a commissioning plan: Load Plan and its refusals, listed
// devices given their rows (entry text and window), and every write recorded
// in the report, also by Configure all planned. Devices are the libmodbus test
// server on loopback addresses; nothing else is contacted.
#include "backgroundwork.h"
#include "commissioningreport.h"
#include "controller.h"
#include "controllerprobe.h"
#include "modalcloser.h"
#include "modbusserverprocess.h"
#include "processstate.h"
#include "sensor.h"
#include "sensortesthelpers.h"
#include "sensorwindow.h"
#include "testfiles.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

#include <memory>

namespace {

const QString macA = QStringLiteral("00:11:22:00:00:0a");
const QString macB = QStringLiteral("00:11:22:00:00:0b");
const QString macC = QStringLiteral("00:11:22:00:00:0c");
const QString macD = QStringLiteral("00:11:22:00:00:0d");

const QString serverAddress = QStringLiteral("127.0.0.61");
// Nothing listens here: a connection is refused at once.
const QString deadAddress = QStringLiteral("127.0.0.62");
const QString secondServerAddress = QStringLiteral("127.0.0.63");

const QByteArray threeRows("MAC;IP;Mask;Gateway;Name\n"
                           "00:11:22:00:00:0A;10.1.0.5;255.255.0.0;10.1.0.1;Pump 1\n"
                           ";10.1.0.6;255.255.0.0;10.1.0.1;Valve\n"
                           ";10.1.0.7;255.255.0.0;0.0.0.0\n");

// The server serves its own address, so that reading it keeps every later
// connection on loopback.
QByteArray ownBlock(const QString &address)
{
    QByteArray block;
    const quint32 ip = QHostAddress(address).toIPv4Address();
    for (int shift = 24; shift >= 0; shift -= 8)
        block.append(char((ip >> shift) & 0xff));
    return block + QByteArray::fromHex("ff000000 7f000001");
}

QString rowText(const CommissioningReport::Row &row)
{
    return QStringList {row.mac,       row.name,        row.ipBefore,       row.maskBefore,   row.gatewayBefore,
                        row.ipWritten, row.maskWritten, row.gatewayWritten, row.verification, row.failure}
            .join(QLatin1Char('|'));
}

// How many writes (Modbus function 16) the server was sent.
int writeRequests(const ModbusServerProcess &server)
{
    int writes = 0;
    for (const QByteArray &request : server.recordedRequests())
        writes += request.size() > 7 && request.at(7) == 0x10 ? 1 : 0;
    return writes;
}

QStringList reportTexts(const Controller &controller)
{
    QStringList texts;
    for (const CommissioningReport::Row &row : controller.report()->rows())
        texts << rowText(row);
    return texts;
}

} // namespace

// Named as the Controller's friend, so that it may list devices directly.
class TestControllerPlan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadPlanRefusals_data();
    void loadPlanRefusals();
    void planRowWithThePcsOwnAddress();
    void listedDevicesGetTheirRows();
    void windowShowsPlanWithoutMarkingRead();
    void planLeavesUnappliedEditsAlone();
    void failedWriteRecordsReason_data();
    void failedWriteRecordsReason();
    void writeRecordsParametersRead();
    void writeLeftToVerifyLater();
    void configureAllPlannedGoesOnAfterFailure();
    void cancelEndsConfigureAllPlanned();
    void verificationsCompleteTheirWrites();

private:
    void record(Controller *controller);
    QString writePlan(const QByteArray &csv);
    // A listed device on a loopback address, reached without a network change.
    Sensor *listOnLoopback(Controller *controller, const QString &mac, const QString &address);

    QStringList events;
    std::unique_ptr<ScopedWorkingFolder> folder;
};

void TestControllerPlan::initTestCase()
{
    // Devices get windows, as in the program with windows.
    Sensor::setWindowFactory(SensorWindow::create);
}

void TestControllerPlan::init()
{
    events.clear();
    folder = std::make_unique<ScopedWorkingFolder>();
    QVERIFY(folder->isValid());
}

void TestControllerPlan::cleanup()
{
    folder.reset();
}

void TestControllerPlan::record(Controller *controller)
{
    connect(controller, &Controller::sigControllerNewItem, this, [this](Controller::itemId item, const QString &name) {
        events << QStringLiteral("item %1 %2").arg(item).arg(name);
    });
    connect(controller, &Controller::sigMessageToUpperLayer, this,
            [this](int level, const QString &text) { events << QStringLiteral("message %1 %2").arg(level).arg(text); });
}

QString TestControllerPlan::writePlan(const QByteArray &csv)
{
    QString path = folder->path() + QStringLiteral("/plan.csv");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(csv) != csv.size())
        return QString();
    return path;
}

Sensor *TestControllerPlan::listOnLoopback(Controller *controller, const QString &mac, const QString &address)
{
    if (!ControllerProbe::deviceList(*controller).appendNew(mac, address))
        return nullptr;
    Sensor *sensor = controller->deviceAt(controller->positionOf(mac));
    sensor->setConfiguresLocalAddressAutomatically(false);
    neighbourTableHolds(*sensor, mac);
    return sensor;
}

void TestControllerPlan::loadPlanRefusals_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing") << "missing.csv"
                             << "Cannot load the plan: the file %1 cannot be read.";
    QTest::newRow("a folder") << "."
                              << "Cannot load the plan: the file %1 cannot be read.";
    QTest::newRow("bad row") << "plan.csv"
                             << "Cannot load the plan %1: Line 3: The IP address \"10.1.0.256\" is not an IPv4 "
                                "address. Enter four numbers from 0 to 255 separated by dots, such as 192.168.0.10.";
}

// A refused plan leaves the one loaded before, and every device its row.
void TestControllerPlan::loadPlanRefusals()
{
    QFETCH(QString, file);
    QFETCH(QString, message);

    Controller controller;
    QVERIFY(controller.listDevice(macA, QStringLiteral("10.0.0.10")));
    QVERIFY(controller.loadPlan(writePlan(threeRows)));
    writePlan("MAC;IP;Mask;Gateway\n;10.1.0.9;255.255.0.0;0.0.0.0\n;10.1.0.256;255.255.0.0;0.0.0.0\n");
    record(&controller);

    const QString path = QDir(folder->path()).filePath(file);
    QVERIFY(!controller.loadPlan(path));

    // A refused plan is an error: the command line ends with status 2 on it.
    QCOMPARE(events, QStringList {"message 0 " + message.arg(QDir::toNativeSeparators(path))});
    QCOMPARE(controller.plan().devices().size(), 3);
    QCOMPARE(controller.plannedDevices(), QStringList {macA});
}

// The PC's own address on the chosen interface (lo holds 127.0.0.1) is refused
// when the plan is loaded, not when its device turns up mid-cabinet.
void TestControllerPlan::planRowWithThePcsOwnAddress()
{
    Controller controller;
    ControllerProbe::interfaceName(controller) = QStringLiteral("lo");
    record(&controller);
    const QString path =
            writePlan("MAC;IP;Mask;Gateway\n;10.1.0.9;255.255.0.0;0.0.0.0\n;127.0.0.1;255.0.0.0;0.0.0.0\n");

    QVERIFY(!controller.loadPlan(path));

    QCOMPARE(events.size(), 1);
    QVERIFY2(events.constFirst().contains(QStringLiteral("Line 3: The IP address 127.0.0.1 is this PC's own address")),
             qPrintable(events.constFirst()));
    QVERIFY(controller.plan().isEmpty());
}

void TestControllerPlan::listedDevicesGetTheirRows()
{
    Controller controller;
    record(&controller);
    QVERIFY(controller.listDevice(macA, QStringLiteral("10.0.0.10")));
    const QString path = writePlan(threeRows);

    QVERIFY(controller.loadPlan(path));
    QVERIFY(controller.listDevice(macB, QStringLiteral("10.0.0.11")));
    QVERIFY(controller.listDevice(macC, QStringLiteral("10.0.0.12")));
    QVERIFY(controller.listDevice(macD, QStringLiteral("10.0.0.13")));

    QCOMPARE(events,
             (QStringList {"item 1 0 - MAC 00:11:22:00:00:0a - IP 10.0.0.10",
                           "item 2 0 - MAC 00:11:22:00:00:0a - IP 10.0.0.10 - plan: Pump 1 -> 10.1.0.5",
                           "message 2 Plan loaded: 3 devices",
                           "item 1 1 - MAC 00:11:22:00:00:0b - IP 10.0.0.11 - plan: Valve -> 10.1.0.6",
                           "item 1 2 - MAC 00:11:22:00:00:0c - IP 10.0.0.12 - plan: 10.1.0.7",
                           "item 1 3 - MAC 00:11:22:00:00:0d - IP 10.0.0.13"}));
    QCOMPARE(controller.plannedDevices(), (QStringList {macA, macB, macC}));

    // After CLEAR a device announcing again keeps its row, and no other device takes it.
    events.clear();
    controller.mainWindowCmdHandler(Controller::CMD_CLEAR_DEVICES, QString());
    QVERIFY(controller.listDevice(macD, QStringLiteral("10.0.0.13")));
    QVERIFY(controller.listDevice(macB, QStringLiteral("10.0.0.11")));
    QCOMPARE(events,
             (QStringList {"item 1 0 - MAC 00:11:22:00:00:0d - IP 10.0.0.13",
                           "item 1 1 - MAC 00:11:22:00:00:0b - IP 10.0.0.11 - plan: Valve -> 10.1.0.6"}));
    QCOMPARE(controller.plannedDevices(), QStringList {macB});
}

// The fields hold the planned parameters, ready for Apply; what the device
// holds stays the device's own (not read here) and the note names both.
void TestControllerPlan::windowShowsPlanWithoutMarkingRead()
{
    Controller controller;
    QVERIFY(controller.listDevice(macB, QStringLiteral("10.0.0.11")));
    QVERIFY(controller.loadPlan(writePlan(threeRows)));
    Sensor *sensor = controller.deviceAt(0);

    QCOMPARE(fields(*sensor), (QStringList {"10.1.0.6", "255.255.0.0", "10.1.0.1"}));
    QVERIFY(!sensor->parametersRead());
    QCOMPARE(sensor->getIp(), QStringLiteral("10.0.0.11"));
    auto *note = windowOf(*sensor).findChild<QLabel *>(QStringLiteral("label_plan"));
    QVERIFY(note && !note->isHidden());
    QCOMPARE(note->text(),
             QStringLiteral("The fields show the parameters planned for Valve. The device holds "
                            "10.0.0.11, mask not read, gateway not read."));

    // A plan without the device takes its planned parameters away again.
    QVERIFY(controller.loadPlan(writePlan("MAC;IP;Mask;Gateway\n00:11:22:00:00:0e;10.1.0.9;255.255.0.0;0.0.0.0\n")));
    QCOMPARE(fields(*sensor), (QStringList {"10.0.0.11", "", ""}));
    QVERIFY(note->isHidden());
}

// A plan loaded while the technician edits a window does not overwrite the edits.
void TestControllerPlan::planLeavesUnappliedEditsAlone()
{
    Controller controller;
    QVERIFY(controller.listDevice(macB, QStringLiteral("10.0.0.11")));
    Sensor *sensor = controller.deviceAt(0);
    windowOf(*sensor).show();
    auto *ip = windowOf(*sensor).findChild<QLineEdit *>(QStringLiteral("lineEdit_ip"));
    ip->selectAll();
    QTest::keyClicks(ip, QStringLiteral("10.0.0.99"));

    QVERIFY(controller.loadPlan(writePlan(threeRows)));

    QCOMPARE(fields(*sensor), (QStringList {"10.0.0.99", "", ""}));
    windowOf(*sensor).hide();
    QVERIFY(controller.loadPlan(writePlan(threeRows)));
    QCOMPARE(fields(*sensor), (QStringList {"10.1.0.6", "255.255.0.0", "10.1.0.1"}));
}

void TestControllerPlan::failedWriteRecordsReason_data()
{
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("failure");

    QTest::newRow("connection refused")
            << QStringList {"10.1.0.6", "255.255.0.0", "10.1.0.1"}
            << "The device at 127.0.0.62 answers on the network but refuses connections to its Modbus port 502: its "
               "Modbus service is not running (restart the device), or it is no device that Miralto configures.";
    QTest::newRow("invalid mask, nothing sent")
            << QStringList {"10.1.0.6", "255.0.255.0", "10.1.0.1"}
            << "The subnet mask 255.0.255.0 is not valid: it must be a row of ones followed by zeros that leaves "
               "room for hosts, such as 255.255.255.0.";
}

// A write that fails is in the report with its reason; nothing was read, so
// no parameters before, and nothing was sent, so none written.
void TestControllerPlan::failedWriteRecordsReason()
{
    QFETCH(QStringList, written);
    QFETCH(QString, failure);

    Controller controller;
    QVERIFY(controller.loadPlan(writePlan(threeRows)));
    Sensor *sensor = listOnLoopback(&controller, macB, deadAddress);
    QVERIFY(sensor);

    QVERIFY(!controller.writeDevice(sensor, written.at(0), written.at(1), written.at(2)));

    // Nothing reached the device: the written cells stay empty.
    const QString expected = macB + "|Valve||||||||" + failure;
    QCOMPARE(reportTexts(controller), QStringList {expected});
    QVERIFY(controller.report()->rows().at(0).time.isValid());
}

void TestControllerPlan::writeRecordsParametersRead()
{
    if (!runningAsRoot())
        QSKIP("the test server listens on port 502, which needs root");
    ModbusServerProcess server(serverAddress, ownBlock(serverAddress));
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    Controller controller;
    QVERIFY(controller.loadPlan(writePlan(threeRows)));
    Sensor *sensor = listOnLoopback(&controller, macA, serverAddress);
    QVERIFY(sensor);

    QVERIFY(controller.readDevice(sensor));
    QVERIFY(controller.writeDevice(sensor, QStringLiteral("10.1.0.5"), QStringLiteral("255.255.0.0"),
                                   QStringLiteral("10.1.0.1")));

    QCOMPARE(reportTexts(controller),
             QStringList {"00:11:22:00:00:0a|Pump 1|127.0.0.61|255.0.0.0|127.0.0.1|10.1.0.5|255.255.0.0|10.1.0.1||"});
    QCOMPARE(server.recordedRequests().constLast().mid(13), QByteArray::fromHex("0a010005ffff00000a010001"));
}

// Row by row: the device that cannot be read is left alone and recorded,
// the next one is still written; nothing asks in between.
// miralto-cli's write ends at the write: it arms no verification and starts
// no scan, whose end would only tell that the device was not verified.
void TestControllerPlan::writeLeftToVerifyLater()
{
    if (!runningAsRoot())
        QSKIP("the test server listens on port 502, which needs root");
    ModbusServerProcess server(serverAddress, ownBlock(serverAddress));
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    Controller controller;
    controller.setVerifiesWrites(false);
    Sensor *sensor = listOnLoopback(&controller, macA, serverAddress);
    QVERIFY(sensor);
    QVERIFY(controller.readDevice(sensor));
    record(&controller);

    QVERIFY(controller.writeDevice(sensor, QStringLiteral("10.1.0.5"), QStringLiteral("255.255.0.0"),
                                   QStringLiteral("10.1.0.1")));

    QCOMPARE(events,
             (QStringList {"message 2 Reconfiguration succeded - New IP parameters active after reboot",
                           "item 3 0 - MAC 00:11:22:00:00:0a - IP 127.0.0.61 - scan required"}));
    QVERIFY(!ControllerProbe::commissioning(controller).awaitsReboots());
}

void TestControllerPlan::configureAllPlannedGoesOnAfterFailure()
{
    if (!runningAsRoot())
        QSKIP("the test server listens on port 502, which needs root");
    ModbusServerProcess server(serverAddress, ownBlock(serverAddress));
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    Controller controller;
    QVERIFY(controller.loadPlan(writePlan(threeRows)));
    // The dead device takes the first MAC-less row, ahead of A's own row in the list.
    QVERIFY(listOnLoopback(&controller, macB, deadAddress));
    QVERIFY(listOnLoopback(&controller, macA, serverAddress));
    record(&controller);

    QCOMPARE(controller.configurePlannedDevices().configured, 1);

    QCOMPARE(reportTexts(controller),
             (QStringList {"00:11:22:00:00:0a|Pump 1|127.0.0.61|255.0.0.0|127.0.0.1|10.1.0.5|255.255.0.0|10.1.0.1||",
                           "00:11:22:00:00:0b|Valve||||||||Nothing was written, since the "
                           "device's parameters could not be read: The device at 127.0.0.62 answers on the network "
                           "but refuses connections to its Modbus port 502: its Modbus service is not running "
                           "(restart the device), or it is no device that Miralto configures."}));
    QVERIFY(events.contains(
            "item 3 1 - MAC 00:11:22:00:00:0a - IP 127.0.0.61 - plan: Pump 1 -> 10.1.0.5 - scan required"));
    // Function 16 only once, to the device that was read.
    QCOMPARE(writeRequests(server), 1);

    // Run again, the plan leaves the device that took its row alone and tries
    // the other once more.
    QCOMPARE(controller.plannedDevices(), QStringList {macB});
    QCOMPARE(controller.configurePlannedDevices().configured, 0);
    QCOMPARE(controller.report()->rows().size(), 3);
    QCOMPARE(controller.report()->rows().at(2).mac, macB);
    QCOMPARE(writeRequests(server), 1);
}

// Cancel ends Configure all planned: the device whose wait was cancelled is
// recorded as such, and the devices after it are not touched.
void TestControllerPlan::cancelEndsConfigureAllPlanned()
{
    if (!runningAsRoot())
        QSKIP("the test server listens on port 502, which needs root");
    ModbusServerProcess first(serverAddress, ownBlock(serverAddress));
    ModbusServerProcess second(secondServerAddress, ownBlock(secondServerAddress));
    QVERIFY2(first.start(), qPrintable(first.errorText()));
    QVERIFY2(second.start(), qPrintable(second.errorText()));
    Controller controller;
    // As the window waits: behind a progress dialog with Cancel.
    controller.setWaiting(waitWithProgressDialog);
    QVERIFY(controller.loadPlan(writePlan(threeRows)));
    Sensor *held = listOnLoopback(&controller, macA, serverAddress);
    QVERIFY(held);
    QVERIFY(listOnLoopback(&controller, macB, secondServerAddress));
    // The first device's read waits until the test lets it go, long after the Cancel.
    auto release = std::make_shared<QSemaphore>();
    held->setNeighbourLookup([release](const QString &, const QString &) {
        release->acquire();
        return macA;
    });
    bool cancelled = false;
    ModalCloser closer(cancellingProgress(QStringLiteral("Reading the parameters"), &cancelled));

    const Controller::PlannedRun run = controller.configurePlannedDevices();
    release->release();
    QThreadPool::globalInstance()->waitForDone();

    QVERIFY(cancelled);
    QCOMPARE(run.configured, 0);
    QCOMPARE(run.notReached, QStringList {macB});
    QCOMPARE(reportTexts(controller),
             QStringList {"00:11:22:00:00:0a|Pump 1||||||||Nothing was written, since the "
                          "device's parameters could not be read: Cancelled: nothing was written to the device."});
    QCOMPARE(writeRequests(first), 0);
    QCOMPARE(second.recordedRequests(), QList<QByteArray>());
}

// Each way a verification ends reaches the report: verified, a mismatch
// (told as one), a device that could not be checked, and a wait that the
// technician ended before the reboot.
void TestControllerPlan::verificationsCompleteTheirWrites()
{
    Controller controller;
    const QStringList macs {macA, macB, macC, macD};
    CommissioningReport::Row written;
    written.ipWritten = QStringLiteral("10.1.0.5");
    for (const QString &mac : macs) {
        QVERIFY(ControllerProbe::deviceList(controller).appendNew(mac, QStringLiteral("10.0.0.10")));
        written.mac = mac;
        controller.report()->addRow(written);
    }
    const Verification::Expected expected;

    ControllerProbe::verification(controller)
            .finish(macA, Verification::Mark::Verified, QString(), expected, QString());
    ControllerProbe::verification(controller)
            .finish(macB, Verification::Mark::Mismatch, "the device reports 10.1.0.9", expected, QString());
    ControllerProbe::verification(controller)
            .finish(macC, Verification::Mark::NotVerified, "not verified: no answer", expected, QString());
    ControllerProbe::commissioning(controller).awaitReboot(macD, expected);
    controller.mainWindowCmdHandler(Controller::CMD_CLEAR_DEVICES, QString());

    QStringList verifications;
    for (const CommissioningReport::Row &row : controller.report()->rows())
        verifications << row.verification;
    QCOMPARE(verifications,
             (QStringList {"verified", "mismatch: the device reports 10.1.0.9", "not verified: no answer",
                           "not verified: the list was cleared"}));
}

QTEST_MAIN(TestControllerPlan)
#include "tst_controllerplan.moc"
