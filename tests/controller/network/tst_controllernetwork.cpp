// The Controller's network change and restore, CONFIGURE DEVICE and the
// read-back of a written device after its reboot, on real
// interfaces: the test builds two network namespaces joined by a veth pair,
// the PC's (interface msenpc0, 192.168.0.5/24) and the devices' (libmodbus
// test servers at 192.168.0.10 and 192.168.1.10), and re-runs itself inside
// the PC's namespace, where netsh is the stand-in that drives iproute2.
#include "backgroundwork.h"
#include "capturelines.h"
#include "controller.h"
#include "controllerprobe.h"
#include "logcapture.h"
#include "modalcloser.h"
#include "modbusserverprocess.h"
#include "netsh.h"
#include "networkchange.h"
#include "sensor.h"
#include "sensortesthelpers.h"
#include "sensorwindow.h"
#include "testfiles.h"
#include "testnetwork.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

namespace {

// Set by insideNamespaces() for the run it starts in the PC's namespace. main() tests for its
// presence, not its value, to choose between building the namespaces and running the tests in
// them.
const char *const childVariable = "MIRALTO_CONTROLLER_NETWORK_CHILD";
// A child that changes the PC's address and then waits to be killed.
const char *const changeAndWaitVariable = "MIRALTO_CHANGE_AND_WAIT";
// These two hold paths of files, not their contents. The outer run hands the same paths to the
// servers as --record, and recordedRequests() looks them up by variable name.
const char *const nearRecordVariable = "MIRALTO_NEAR_DEVICE_RECORD";
const char *const farRecordVariable = "MIRALTO_FAR_DEVICE_RECORD";
// The inner tests run in the PC's namespace, so they need this name to put an address on the
// devices' end of the link.
const char *const deviceNamespaceVariable = "MIRALTO_DEVICE_NAMESPACE";

// The two ends of one veth pair. The PC's name also stands literally in manualDelete and in many
// expected messages, so renaming it means changing those texts too.
const QString pcInterface = QStringLiteral("msenpc0");
const QString deviceInterface = QStringLiteral("msendev0");
// With its prefix length, because the same text goes to "ip addr add" and is compared with what
// pcAddresses() returns.
const QString pcAddress = QStringLiteral("192.168.0.5/24");
// In the PC's subnet, and outside it.
const QString nearDevice = QStringLiteral("192.168.0.10");
const QString farDevice = QStringLiteral("192.168.1.10");
// Held by the devices' side, where nothing listens on port 502: a device still booting.
const QString bootingDevice = QStringLiteral("192.168.0.11");

// The records of this device are looked up under the MAC without its colons, as 001122aabbcc.log,
// .bak and .verify.
const QString mac = QStringLiteral("00:11:22:aa:bb:cc");
const QString succeeded = QStringLiteral("Reconfiguration succeded - New IP parameters active after reboot");
const QString withoutRights = QStringLiteral("changing interface addresses needs root or CAP_NET_ADMIN");
const QString manualDelete = QStringLiteral("netsh interface ip delete address name=\"msenpc0\" addr=192.168.1.17");

// The IPv4 addresses of the PC's interface, as "a.b.c.d/len", in kernel order.
QStringList pcAddresses()
{
    // Asks the system each time, so a test compares what the interface really holds and not what
    // the Controller believes it did.
    return TestNetwork::ipv4Addresses(pcInterface);
}

// The servers run through the whole inner run and their records keep growing. A test therefore
// takes the size first and later looks at mid(size), or it would also see the requests of earlier
// tests.
QList<QByteArray> recordedRequests(const char *variable)
{
    return ModbusServerProcess::readRecord(qEnvironmentVariable(variable));
}

// The device's announcement after its reboot, as the capture program prints it.
QByteArray rebootAnnouncement(const QString &ip)
{
    // Asked-for and telling address are the same, which makes it a gratuitous ARP request: the
    // device announces its own address. Both %2 places are filled from the one ip argument.
    return QStringLiteral("11:42:43.000001 %1 > ff:ff:ff:ff:ff:ff, ethertype ARP (0x0806), length 42: arp who-has %2 "
                          "tell %2\n")
            .arg(mac, ip)
            .toUtf8();
}

// Makes the neighbour lookup give the listed MAC, so that the check for the right device lets the
// read or write go on. The row "another device answers" of readBackOutcomes() shows the refusal
// that a different MAC brings.
void trustNeighbourTable(Sensor *sensor)
{
    neighbourTableHolds(*sensor, sensor->getMac());
}

} // namespace

// Inside the PC's namespace, each test in a working folder of its own. The
// Controller admits it as a friend, so that the test can pick the interface,
// and the NetworkChange, so that it can hold the mutex.
class TestControllerNetwork : public SensorTestFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once and init() before every test and every data row. The tests
    // run in the order declared here, which matters for those that write to the far device.
    void initTestCase();
    void init();

    void deviceInSubnetNeedsNoNetsh();
    void addressAddedByHandCounts();
    void deviceOutsideSubnet_data();
    void deviceOutsideSubnet();
    void addressesInUseAreSkipped_data();
    void addressesInUseAreSkipped();
    void invalidDeviceNeverReachesNetsh_data();
    void invalidDeviceNeverReachesNetsh();
    void restoreFileFromEarlierRun();
    void secondChangeRestoresTheFirst();
    void requestWhileMutexHeld();
    void restoreWhileMutexHeld();
    void changeWithoutRightsFailsWithReason();
    void changeWithoutAdministratorRightsIsRefusedFirst();
    void duplicateAddressIsAFailedChange();
    void failedRestoreIsToldAndKept();
    void cancelUndoesTheChange();
    void cancelledChangeEndsTheRead();
    void failedChangeEndsTheRead_data();
    void failedChangeEndsTheRead();
    void killedBetweenChangeAndRestore();
    void earlierRestoreFile_data();
    void earlierRestoreFile();
    void noInterfaceSelected();
    void unknownInterface();
    void configureWithNothingSelected_data();
    void configureWithNothingSelected();
    void configureReadsAndRecordsDevice();
    void configureThroughUnfitInterface_data();
    void configureThroughUnfitInterface();
    void applyOutsideSubnet();
    void goneDeviceIsToldInSeconds_data();
    void goneDeviceIsToldInSeconds();
    void deviceReachedThroughItsCaptureInterface();
    void verifiedAfterWrite();
    void readBackOutcomes_data();
    void readBackOutcomes();
    // Last: once it passes, the far device holds what it wrote.
    void writeTheTemporaryAddressItself();

public:
    // The child that a test kills between change and restore.
    static int changeAndWait();

private:
    QStringList interpreterRuns() const;
    // Appends to the list and does not clear it, so one list can follow several requests. A
    // comparison with a list of one also proves that there was exactly one answer.
    void requestChange(Controller *controller, const QString &ip, QList<bool> *answers,
                       const QString &mask = QStringLiteral("255.255.255.0"));
    QString writeRecorder(const QString &name, const QString &interpreter, const QString &runner);
    // An interpreter that takes its time, so that the progress dialog shows.
    bool useSlowInterpreter();

    QTemporaryDir interpreterFolder;
    // One log for every recorder script, whichever of them is in use. init() deletes it, so counts
    // start at zero in each test.
    QString interpreterLog;
    QString recorder;
    QString recorderWithoutRights;
};

void TestControllerNetwork::initTestCase()
{
    // QSignalSpy can store an argument of this enum only when the type is registered. The tests
    // that read sigControllerNewItem depend on it.
    qRegisterMetaType<Controller::itemId>("Controller::itemId");
    QVERIFY(interpreterFolder.isValid());
    interpreterLog = interpreterFolder.filePath("runs.txt");
    recorder = writeRecorder("cmd", QStringLiteral(MIRALTO_CMD_STANDIN), QString());
    // netsh without the right to change addresses, as for a user who lacks it.
    // Copies of the stand-ins: a copy carries no file capabilities, and a staged
    // netsh given CAP_NET_ADMIN with setcap (as the README advises) could not
    // even start once that capability is dropped from the bounding set.
    const QString uncapped = interpreterFolder.filePath("uncapped");
    // QFile::copy() does not create folders, so the target folder has to exist before the two
    // copies.
    QVERIFY(QDir().mkpath(uncapped));
    QVERIFY(QFile::copy(QStringLiteral(MIRALTO_CMD_STANDIN), uncapped + "/cmd"));
    QVERIFY(QFile::copy(QFileInfo(QStringLiteral(MIRALTO_CMD_STANDIN)).dir().filePath("netsh"), uncapped + "/netsh"));
    // The runner text is put directly in front of the quoted program, hence its trailing space.
    // With CAP_NET_ADMIN out of the bounding set, even a process of root cannot gain it when it
    // starts a program.
    recorderWithoutRights =
            writeRecorder("cmd-without-rights", uncapped + "/cmd", "setpriv --bounding-set -net_admin ");
    QVERIFY(!recorder.isEmpty() && !recorderWithoutRights.isEmpty());
}

// The stand-in interpreter behind a recorder: every run leaves a marker line
// and the commands it was given.
QString TestControllerNetwork::writeRecorder(const QString &name, const QString &interpreter, const QString &runner)
{
    // Opening for writing truncates, so writing a recorder of the same name again, as
    // useSlowInterpreter() does, replaces the old script.
    QString path = interpreterFolder.filePath(name);
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return QString();
    // With an empty runner the last line becomes: tee -a 'runs.txt' | 'cmd', with full paths. tee
    // copies the commands to the log and passes them on, and the exit status of a pipe is that of
    // its last program, so a failing interpreter still looks failed to the caller. The three texts
    // are filled in by one arg() call, so a percent sign in a path is not taken for a place
    // marker.
    script.write(QStringLiteral("#!/bin/sh\necho '=== run' >> '%1'\ntee -a '%1' | %3'%2'\n")
                         .arg(interpreterLog, interpreter, runner)
                         .toUtf8());
    // Closing writes out the buffered text. Linux also refuses to execute a file that is still
    // open for writing.
    script.close();
    // A newly created file has no execute permission, and without it the script could not be
    // started as the interpreter.
    if (!script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return QString();
    return path;
}

void TestControllerNetwork::init()
{
    // Every test starts from the PC's one address, its link up.
    QVERIFY(TestNetwork::ip({"link", "set", pcInterface, "up"}));
    // Removes whatever a test before left on the interface, also one that ended early at a failed
    // check. The address is added again afterwards, so it is the first in the list that
    // pcAddresses() returns.
    QVERIFY(TestNetwork::ip({"addr", "flush", "dev", pcInterface}));
    QVERIFY(TestNetwork::ip({"addr", "add", pcAddress, "dev", pcInterface}));
    QVERIFY(TestNetwork::ip({"neigh", "flush", "dev", pcInterface}));
    QFile::remove(interpreterLog);
    // Undoes the choice of the tests that switch to the slow interpreter or to the one without
    // rights, since the setting is static and outlives the Controller.
    Netsh::setInterpreterProgram(recorder);
    SensorTestFixture::init();
}

// One entry per interpreter run: the commands it was given.
QStringList TestControllerNetwork::interpreterRuns() const
{
    // No log means that no interpreter ran since init(), which gives the empty list that many
    // tests compare with.
    QFile log(interpreterLog);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // Two runs leave "=== run", commands A, "=== run", commands B. Splitting at the marker gives
    // an empty text, A and B. The first entry stands before the first marker and is dropped, so
    // the size is the number of runs.
    QStringList runs = QString::fromUtf8(log.readAll()).split(QStringLiteral("=== run\n"));
    runs.removeFirst();
    return runs;
}

bool TestControllerNetwork::useSlowInterpreter()
{
    // The quoted program becomes $0 of the inner shell, which sleeps for a second and then
    // replaces itself by it. sleep reads nothing, so the commands wait in the pipe for the
    // interpreter. Every run is thus at least one second long.
    const QString slow =
            writeRecorder("cmd-slow", QStringLiteral(MIRALTO_CMD_STANDIN), "sh -c 'sleep 1; exec \"$0\"' ");
    // Callers verify the result, because going on with the fast recorder might finish the change
    // before any dialog can be cancelled.
    if (slow.isEmpty())
        return false;
    Netsh::setInterpreterProgram(slow);
    return true;
}

void TestControllerNetwork::requestChange(Controller *controller, const QString &ip, QList<bool> *answers,
                                          const QString &mask)
{
    // The spy lives only as long as this call, so the answer has to come before
    // sensorEventRequestNetworkChange() returns. With no answer the list stays as it was and the
    // caller's comparison fails.
    QSignalSpy ready(controller, &Controller::sigControllerNetworkReady);
    controller->sensorEventRequestNetworkChange(ip, mask);
    for (const QList<QVariant> &answer : qAsConst(ready))
        answers->append(answer.at(0).toBool());
}

void TestControllerNetwork::deviceInSubnetNeedsNoNetsh()
{
    Controller controller;
    // ControllerProbe hands out a reference to the Controller's own member, so the interface is
    // chosen without a scan or a window.
    ControllerProbe::interfaceName(controller) = pcInterface;
    QList<bool> answers;
    LogCapture log;
    requestChange(&controller, nearDevice, &answers);
    QCOMPARE(answers, QList<bool> {true});
    // The whole list is compared, so a further line of the Controller would fail the test as well.
    QCOMPARE(log.linesStartingWith("[CONTROLLER]"), QStringList {"[CONTROLLER] Network change unnecessary"});
    QVERIFY(!controller.networkChange()->restorePending());

    // A restore may be requested although nothing was changed. It must then start no interpreter
    // and leave the address alone.
    controller.sensorEventRequestNetworkRestore();
    QCOMPARE(interpreterRuns(), QStringList());
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
    // No file at all in the working folder: a restore script is written only when there is
    // something to restore.
    QCOMPARE(QDir::current().entryList(QDir::Files), QStringList());
}

// The technician gave the interface an address in the device's subnet by hand.
void TestControllerNetwork::addressAddedByHandCounts()
{
    QVERIFY(TestNetwork::ip({"addr", "add", "192.168.1.5/24", "dev", pcInterface}));
    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    QList<bool> answers;
    LogCapture log;
    requestChange(&controller, farDevice, &answers);
    QCOMPARE(answers, QList<bool> {true});
    QCOMPARE(log.linesStartingWith("[CONTROLLER]"), QStringList {"[CONTROLLER] Network change unnecessary"});
    QCOMPARE(interpreterRuns(), QStringList());
}

void TestControllerNetwork::deviceOutsideSubnet_data()
{
    // "device" and "mask" go into the request, and "pc" is the temporary address expected beside
    // the PC's own, with the prefix length it must have.
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("pc");

    QTest::newRow("ends in 0") << farDevice << "255.255.255.0"
                               << "192.168.1.17/24";
    QTest::newRow("ends in 7") << "192.168.1.7"
                               << "255.255.255.0"
                               << "192.168.1.9/24";
    QTest::newRow("ends in 27") << "192.168.1.27"
                                << "255.255.255.0"
                                << "192.168.1.29/24";
    // Adding seven, as for the device at .10, would give 257, which is no value for an octet. The
    // PC takes .251 here.
    QTest::newRow(".250: the next, not .257") << "192.168.1.250"
                                              << "255.255.255.0"
                                              << "192.168.1.251/24";
    QTest::newRow("/16 device: never wider than /24") << "10.1.5.10"
                                                      << "255.255.0.0"
                                                      << "10.1.5.17/24";
    QTest::newRow("/28 device: its own mask") << "10.1.5.10"
                                              << "255.255.255.240"
                                              << "10.1.5.11/28";
}

void TestControllerNetwork::deviceOutsideSubnet()
{
    QFETCH(QString, device);
    QFETCH(QString, mask);
    QFETCH(QString, pc);

    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    QStringList addressesWhenReady;
    // The lambda runs while the signal is being emitted, so it notes the addresses at the very
    // moment a receiver would start to use the connection.
    connect(&controller, &Controller::sigControllerNetworkReady, this,
            [&addressesWhenReady] { addressesWhenReady = pcAddresses(); });
    // Watches the whole test: a change and a restore that both work tell the user nothing.
    QSignalSpy messages(&controller, &Controller::sigMessageToUpperLayer);
    QList<bool> answers;
    LogCapture log;
    requestChange(&controller, device, &answers, mask);
    QCOMPARE(answers, QList<bool> {true});
    // Usable when the answer comes, without a fixed wait before it.
    QCOMPARE(addressesWhenReady, (QStringList {pcAddress, pc}));
    const QString restorePath = QDir::currentPath() + "/restore.txt";
    const QStringList controllerLog = log.linesStartingWith("[CONTROLLER]");
    // value() gives an empty text for a line that was not logged, so the comparison fails with a
    // readable report where at() would stop the program.
    QCOMPARE(controllerLog.value(0), "[CONTROLLER] Network change OK - restore file at: \"" + restorePath + "\"");
    QVERIFY2(controllerLog.value(1).startsWith("[CONTROLLER] Address usable after"),
             qPrintable(controllerLog.value(1)));
    QVERIFY(QFile::exists(restorePath));
    // A successful change takes three interpreter runs. The restore adds one, which is why four
    // are expected further down, and still four after the second restore request.
    QCOMPARE(interpreterRuns().size(), 3);
    QCOMPARE(messages.count(), 0);

    // From here on the change is undone. The address must be gone from the interface itself,
    // besides the log saying so.
    controller.sensorEventRequestNetworkRestore();
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
    QCOMPARE(log.linesStartingWith("[CONTROLLER] Network restore"),
             QStringList {"[CONTROLLER] Network restore : true"});
    QVERIFY(!controller.networkChange()->restorePending());
    // The restore script is kept as done, so that no later start runs it again;
    // a second restore request finds nothing to do.
    QVERIFY(!QFile::exists(restorePath));
    QVERIFY(QFile::exists("restore.done"));
    controller.sensorEventRequestNetworkRestore();
    QCOMPARE(interpreterRuns().size(), 4);
    QCOMPARE(messages.count(), 0);
}

// A listed device, the PC's neighbour table or an address the PC holds show an
// address in use: the PC takes the next free one.
void TestControllerNetwork::addressesInUseAreSkipped_data()
{
    // An empty "listed" or "neighbour" means that this source shows nothing in the row.
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("neighbour");
    QTest::addColumn<QString>("pc");

    QTest::newRow("listed device at .17") << "192.168.1.17" << QString() << "192.168.1.18/24";
    QTest::newRow("neighbour at .17") << QString() << "192.168.1.17"
                                      << "192.168.1.18/24";
    // .17 is taken by a listed device and .18 by a neighbour, so the search has to try every
    // candidate against both sources before it settles on .19.
    QTest::newRow("both") << "192.168.1.17"
                          << "192.168.1.18"
                          << "192.168.1.19/24";
}

void TestControllerNetwork::addressesInUseAreSkipped()
{
    QFETCH(QString, listed);
    QFETCH(QString, neighbour);
    QFETCH(QString, pc);

    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    if (!listed.isEmpty())
        QVERIFY(controller.listDevice("00:11:22:aa:bb:01", listed));
    // The entry alone is enough: no host has that address, so only the table can be what makes the
    // PC avoid it.
    if (!neighbour.isEmpty())
        QVERIFY(TestNetwork::ip({"neigh", "add", neighbour, "lladdr", "00:11:22:aa:bb:02", "dev", pcInterface}));
    QList<bool> answers;
    requestChange(&controller, farDevice, &answers);
    QCOMPARE(answers, QList<bool> {true});
    QCOMPARE(pcAddresses(), (QStringList {pcAddress, pc}));
    controller.sensorEventRequestNetworkRestore();
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
}

void TestControllerNetwork::invalidDeviceNeverReachesNetsh_data()
{
    // Each row spoils either the address or the mask, and either one must be enough to refuse the
    // request.
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("mask");

    QTest::newRow("300.1.1.1") << "300.1.1.1"
                               << "255.255.255.0";
    // The last character is the letter l and not the digit 1, so the text is no IPv4 address
    // although it looks like one.
    QTest::newRow("gateway typo") << "192.168.1.l"
                                  << "255.255.255.0";
    QTest::newRow("empty") << ""
                           << "255.255.255.0";
    QTest::newRow("broadcast of its subnet") << "192.168.1.255"
                                             << "255.255.255.0";
    // The device is valid here. The ones of the mask are interrupted by a zero octet, so it
    // describes no subnet.
    QTest::newRow("mask with a gap") << farDevice << "255.0.255.0";
}

void TestControllerNetwork::invalidDeviceNeverReachesNetsh()
{
    QFETCH(QString, device);
    QFETCH(QString, mask);

    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    QSignalSpy messages(&controller, &Controller::sigMessageToUpperLayer);
    QList<bool> answers;
    requestChange(&controller, device, &answers, mask);
    QCOMPARE(answers, QList<bool> {false});
    QCOMPARE(messages.count(), 1);
    // The first argument is the kind of message. In the texts checked in these tests 0 goes with
    // failures, 1 with hints and warnings, and 2 with good news.
    QCOMPARE(messages.at(0).at(0).toInt(), 0);
    QVERIFY2(messages.at(0).at(1).toString().contains(device), qPrintable(messages.at(0).at(1).toString()));
    QCOMPARE(interpreterRuns(), QStringList());
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
    QVERIFY(!controller.networkChange()->restorePending());
}

void TestControllerNetwork::restoreFileFromEarlierRun()
{
    // The content is no netsh script, so it can be recognised afterwards if the new change
    // appended to the file and did not replace it.
    QFile earlier("restore.txt");
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("left behind\n");
    earlier.close();

    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    QList<bool> answers;
    LogCapture log;
    requestChange(&controller, farDevice, &answers);
    QCOMPARE(answers, QList<bool> {true});
    QCOMPARE(log.linesStartingWith("[CONTROLLER] Warning"),
             QStringList {"[CONTROLLER] Warning: Restoration file detected!"});
    // The new script has taken the place of the old text, so the restore below undoes only what
    // this change did.
    QVERIFY(!fileContent("restore.txt").contains("left behind"));
    controller.sensorEventRequestNetworkRestore();
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
}

// A new change never forgets the address the PC still holds: it removes it first.
void TestControllerNetwork::secondChangeRestoresTheFirst()
{
    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    QList<bool> answers;
    requestChange(&controller, farDevice, &answers);
    requestChange(&controller, "192.168.2.10", &answers);
    QCOMPARE(answers, (QList<bool> {true, true}));
    QCOMPARE(pcAddresses(), (QStringList {pcAddress, "192.168.2.17/24"}));

    // A change that was not needed also removes what the one before added.
    requestChange(&controller, nearDevice, &answers);
    QCOMPARE(answers.last(), true);
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
    const int runs = interpreterRuns().size();
    controller.sensorEventRequestNetworkRestore();
    QCOMPARE(interpreterRuns().size(), runs);
}

void TestControllerNetwork::requestWhileMutexHeld()
{
    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    QList<bool> answers;
    LogCapture log;
    // Another change or restore is in progress.
    QVERIFY(ControllerProbe::changeLock(controller).tryLock());
    // The lock is held by the test itself, so a request that waited for it would never come back.
    // It has to answer false at once.
    requestChange(&controller, farDevice, &answers);
    QCOMPARE(answers, QList<bool> {false});
    QCOMPARE(log.linesStartingWith("[CONTROLLER]"), QStringList {"[CONTROLLER] Cfg mutex not available - please wait"});
    // The mutex stays with its holder.
    QVERIFY(!ControllerProbe::changeLock(controller).tryLock());
    // Given back by its holder before the Controller goes, since a mutex must not be destroyed
    // while locked.
    ControllerProbe::changeLock(controller).unlock();
    QCOMPARE(interpreterRuns(), QStringList());
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
}

void TestControllerNetwork::restoreWhileMutexHeld()
{
    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    QList<bool> answers;
    requestChange(&controller, farDevice, &answers);
    QCOMPARE(answers, QList<bool> {true});
    // Counts the three runs of the change, so that the comparison below shows whether the blocked
    // restore started another.
    const int runs = interpreterRuns().size();

    QVERIFY(ControllerProbe::changeLock(controller).tryLock());
    controller.sensorEventRequestNetworkRestore();
    ControllerProbe::changeLock(controller).unlock();
    // A restore that cannot get the lock gives up without running anything. It must not mark the
    // change as undone, or the address would stay on the PC for good.
    QCOMPARE(interpreterRuns().size(), runs);
    QCOMPARE(pcAddresses(), (QStringList {pcAddress, "192.168.1.17/24"}));

    // The restore is still pending.
    controller.sensorEventRequestNetworkRestore();
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
}

// netsh without the right to change addresses: the change fails with netsh's
// own reason, and what netsh may have done is undone before the answer.
// Windows lets only an elevated administrator add an address: said before netsh runs.
void TestControllerNetwork::changeWithoutAdministratorRightsIsRefusedFirst()
{
    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    // Replaces the check by one that always says no, which makes the refusal independent of the
    // rights the test itself runs with.
    controller.networkChange()->setAdministratorRightsCheck([]() { return false; });
    QSignalSpy messages(&controller, &Controller::sigMessageToUpperLayer);
    QList<bool> answers;
    requestChange(&controller, farDevice, &answers);
    QCOMPARE(answers, QList<bool> {false});
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toInt(), 0);
    QVERIFY2(messages.at(0).at(1).toString().startsWith(QLatin1String("Run Miralto as administrator")),
             qPrintable(messages.at(0).at(1).toString()));
    // Not even a restore runs, because nothing has been changed. In
    // changeWithoutRightsFailsWithReason() netsh does run, and there the restore follows.
    QCOMPARE(interpreterRuns(), QStringList());
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
    QVERIFY(!controller.networkChange()->restorePending());

    // A device in the PC's subnet needs no change, and no rights.
    answers.clear();
    // The check still says no in this Controller, so a positive answer shows that missing rights
    // matter only when an address has to be added.
    requestChange(&controller, nearDevice, &answers);
    QCOMPARE(answers, QList<bool> {true});
}

void TestControllerNetwork::changeWithoutRightsFailsWithReason()
{
    // Here the Controller's own check lets the change through and netsh fails. The reason
    // therefore has to travel from netsh's output into the message.
    Netsh::setInterpreterProgram(recorderWithoutRights);
    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    QSignalSpy messages(&controller, &Controller::sigMessageToUpperLayer);
    QList<bool> answers;
    LogCapture log;
    requestChange(&controller, farDevice, &answers);
    QCOMPARE(answers, QList<bool> {false});
    // The restore counts as successful although its netsh has no rights either. In
    // failedRestoreIsToldAndKept() the same interpreter gives false while the address is still
    // there, so the two tests together tie the outcome to the address.
    QCOMPARE(log.linesStartingWith("[CONTROLLER]"),
             (QStringList {"[CONTROLLER] Network change failed", "[CONTROLLER] Network restore : true"}));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toInt(), 0);
    const QString told = messages.at(0).at(1).toString();
    QVERIFY2(told.startsWith("The PC could not take the address 192.168.1.17 on \"msenpc0\": netsh reported a failure"),
             qPrintable(told));
    QVERIFY2(told.contains(withoutRights), qPrintable(told));
    // The restore script ran, and nothing is left pending.
    const QStringList runs = interpreterRuns();
    // Three runs belong to the change, as in a successful one, and the fourth, at index 3, is the
    // restore.
    QCOMPARE(runs.size(), 4);
    QVERIFY2(runs.at(3).contains("netsh -f \"restore.txt\""), qPrintable(runs.at(3)));
    QVERIFY(!controller.networkChange()->restorePending());
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
}

// A host the PC has never talked to uses the address: the probe before the
// change finds it, and the change fails, telling which device it is.
void TestControllerNetwork::duplicateAddressIsAFailedChange()
{
    const QString deviceNs = qEnvironmentVariable(deviceNamespaceVariable);
    // The address is put on the other end of the link, and the PC knows no neighbour entry for it.
    // It is therefore not skipped like the addresses in addressesInUseAreSkipped(), and only
    // asking on the segment can find it.
    QVERIFY(TestNetwork::ipIn(deviceNs, "addr add 192.168.1.17/24 dev " + deviceInterface));
    struct Remover
    {
        QString ns;
        ~Remover() { TestNetwork::ipIn(ns, "addr del 192.168.1.17/24 dev " + deviceInterface); }
    } remover {deviceNs};
    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    QSignalSpy messages(&controller, &Controller::sigMessageToUpperLayer);
    QList<bool> answers;
    requestChange(&controller, farDevice, &answers);
    QCOMPARE(answers, QList<bool> {false});
    QCOMPARE(messages.count(), 1);
    const QString told = messages.at(0).at(1).toString();
    // The user of the address is named by the veth's own hardware address, which is not known
    // beforehand, so only the text around it is compared.
    QVERIFY2(told.contains("192.168.1.17 is already used on the segment by ") && told.contains("(duplicate address)"),
             qPrintable(told));
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
    QVERIFY(!controller.networkChange()->restorePending());
}

// A restore that leaves the address is an error with the command that removes
// it by hand; the restore stays pending and the next change runs it first.
void TestControllerNetwork::failedRestoreIsToldAndKept()
{
    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    QSignalSpy messages(&controller, &Controller::sigMessageToUpperLayer);
    QList<bool> answers;
    requestChange(&controller, farDevice, &answers);
    QCOMPARE(answers, QList<bool> {true});

    // Switched after the change has worked, so the address is really there and only its removal
    // fails.
    Netsh::setInterpreterProgram(recorderWithoutRights);
    LogCapture log;
    controller.sensorEventRequestNetworkRestore();
    QCOMPARE(log.linesStartingWith("[CONTROLLER] Network restore"),
             QStringList {"[CONTROLLER] Network restore : false"});
    QCOMPARE(pcAddresses(), (QStringList {pcAddress, "192.168.1.17/24"}));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toInt(), 0);
    const QString told = messages.at(0).at(1).toString();
    QVERIFY2(told.contains(withoutRights), qPrintable(told));
    // The command names the interface and the address, so the user can run it as it stands.
    QVERIFY2(told.endsWith("Remove it by hand: " + manualDelete), qPrintable(told));
    QVERIFY(controller.networkChange()->restorePending());
    QVERIFY(QFile::exists("restore.txt"));

    // With the right back, the next change first removes the address left.
    Netsh::setInterpreterProgram(recorder);
    requestChange(&controller, "192.168.2.10", &answers);
    QCOMPARE(answers.last(), true);
    QCOMPARE(pcAddresses(), (QStringList {pcAddress, "192.168.2.17/24"}));
    controller.sensorEventRequestNetworkRestore();
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
    QCOMPARE(messages.count(), 1);
}

// Cancel in the progress dialog ends the waiting: the answer is false at once,
// and the change is undone once netsh has finished.
void TestControllerNetwork::cancelUndoesTheChange()
{
    QVERIFY(useSlowInterpreter());
    Controller controller;
    // As the window waits: behind a progress dialog with Cancel.
    controller.setWaiting(waitWithProgressDialog);
    ControllerProbe::interfaceName(controller) = pcInterface;
    QSignalSpy messages(&controller, &Controller::sigMessageToUpperLayer);
    bool cancelled = false;
    // Set up before the request, because the request waits inside the dialog and the test gets no
    // other chance to press Cancel. It picks the dialog by the start of its text and notes the
    // press in cancelled.
    ModalCloser closer(cancellingProgress(QStringLiteral("Giving the PC"), &cancelled));
    QList<bool> answers;
    requestChange(&controller, farDevice, &answers);
    // Without this check a dialog that never appeared could go unnoticed, and the test would then
    // not have tried a cancel at all.
    QVERIFY(cancelled);
    QCOMPARE(answers, QList<bool> {false});
    // Checked directly after the request returns, so the undoing has to be complete by then and
    // not merely begun.
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0), (QVariantList {1, "The change of the PC's address was cancelled and undone."}));
    QVERIFY(!controller.networkChange()->restorePending());
}

// A read whose address change was cancelled ends there: the device is not
// contacted, and the read tells why.
void TestControllerNetwork::cancelledChangeEndsTheRead()
{
    QVERIFY(useSlowInterpreter());
    Controller controller;
    // As the window waits: behind a progress dialog with Cancel.
    controller.setWaiting(waitWithProgressDialog);
    ControllerProbe::interfaceName(controller) = pcInterface;
    QVERIFY(controller.listDevice(mac, farDevice));
    Sensor *sensor = controller.deviceAt(0);
    bool cancelled = false;
    ModalCloser closer(cancellingProgress(QStringLiteral("Giving the PC"), &cancelled));

    // The read asks for the temporary address by itself, as the device lies outside the PC's
    // subnet, and so comes to the same dialog.
    QVERIFY(!controller.readDevice(sensor));
    QVERIFY(cancelled);
    // A cancelled read is kept apart from a failed one: failedChangeEndsTheRead() expects false
    // here, although both reads return false.
    QVERIFY(sensor->wasCancelled());
    QCOMPARE(sensor->readProblemText(), DeviceAccess::cancelledText());
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
}

// A read whose address change failed ends there as well: the device is not
// contacted, the failure is told once, and the read's note gives netsh's words.
void TestControllerNetwork::failedChangeEndsTheRead_data()
{
    // "cause" selects what is prepared in the test. "netshWords" must turn up both in the read's
    // note and in the one message.
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("netshWords");

    QTest::newRow("netsh without rights") << "rights" << withoutRights;
    QTest::newRow("temporary address taken") << "taken"
                                             << "192.168.1.17 is already used on the segment by ";
    QTest::newRow("earlier restore failed") << "restore" << withoutRights;
}

void TestControllerNetwork::failedChangeEndsTheRead()
{
    QFETCH(QString, cause);
    QFETCH(QString, netshWords);

    const QString deviceNs = qEnvironmentVariable(deviceNamespaceVariable);
    // Like the remover in duplicateAddressIsAFailedChange(), but with an empty ns it does nothing,
    // since only the cause "taken" puts an address on the devices' side.
    struct Remover
    {
        QString ns;
        ~Remover()
        {
            if (!ns.isEmpty())
                TestNetwork::ipIn(ns, "addr del 192.168.1.17/24 dev " + deviceInterface);
        }
    } remover;
    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    QVERIFY(controller.listDevice(mac, farDevice));
    Sensor *sensor = controller.deviceAt(0);
    // With the right MAC in place the identity check cannot be what stops the read, which leaves
    // the failed change as the only reason.
    trustNeighbourTable(sensor);
    if (cause == "taken") {
        QVERIFY(TestNetwork::ipIn(deviceNs, "addr add 192.168.1.17/24 dev " + deviceInterface));
        remover.ns = deviceNs;
    } else if (cause == "restore") {
        QList<bool> answers;
        requestChange(&controller, "192.168.2.10", &answers);
        QCOMPARE(answers, QList<bool> {true});
    }
    // Has to come after the preparation, because the earlier change of the cause "restore" needs
    // an interpreter that may add addresses.
    Netsh::setInterpreterProgram(cause == "taken" ? recorder : recorderWithoutRights);
    // Created after the preparation, so the count of one covers the read alone.
    QSignalSpy messages(&controller, &Controller::sigMessageToUpperLayer);
    LogCapture log;

    QVERIFY(!controller.readDevice(sensor));

    // No line of the Modbus side at all, so not even a connection was tried.
    QCOMPARE(log.linesStartingWith("[MODBUSTCP]"), QStringList());
    QVERIFY(!sensor->wasCancelled());
    QVERIFY(!sensor->parametersRead());
    const QString note = sensor->readProblemText();
    QVERIFY2(note.startsWith("The PC could not be given an address in the device's subnet, so the device was not "
                             "contacted: "),
             qPrintable(note));
    QVERIFY2(note.contains(netshWords), qPrintable(note));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toInt(), 0);
    QVERIFY2(messages.at(0).at(1).toString().contains(netshWords), qPrintable(messages.at(0).at(1).toString()));
}

int TestControllerNetwork::changeAndWait()
{
    Netsh::setInterpreterProgram(QStringLiteral(MIRALTO_CMD_STANDIN));
    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    QSignalSpy ready(&controller, &Controller::sigControllerNetworkReady);
    controller.sensorEventRequestNetworkChange(farDevice, QStringLiteral("255.255.255.0"));
    // With status 1 the word "changed" is never printed, and the waiting test fails at its time
    // limit.
    if (ready.count() != 1 || !ready.at(0).at(0).toBool())
        return 1;
    // Qt::endl also flushes. Without that the word could stay in the buffer, since output to a
    // pipe is not written line by line and the program does not end by itself.
    QTextStream(stdout) << "changed" << Qt::endl;
    // Keeps the Controller alive with the address still added until the test kills the process.
    return QCoreApplication::exec();
}

// A run killed between change and restore leaves restore.txt; the program's
// next start runs it, checks that the address is gone and tells so.
void TestControllerNetwork::killedBetweenChangeAndRestore()
{
    QProcess killed;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(changeAndWaitVariable), QStringLiteral("1"));
    killed.setProcessEnvironment(environment);
    // The child inherits the working folder and the network namespace, so its restore.txt appears
    // in this test's folder and its address on this test's interface.
    killed.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(killed.waitForStarted());
    QByteArray said;
    // The condition is evaluated again and again and each time appends what has arrived, so the
    // word is found even when it comes in pieces.
    QTRY_VERIFY_WITH_TIMEOUT((said += killed.readAllStandardOutput()).contains("changed"), 30000);
    // A kill gives the process no chance to run a destructor, so nothing can tidy up after the
    // change, as in a crash.
    killed.kill();
    QVERIFY(killed.waitForFinished());
    QCOMPARE(pcAddresses(), (QStringList {pcAddress, "192.168.1.17/24"}));
    QVERIFY(QFile::exists("restore.txt"));

    QProcess program;
    // Taken afresh, without the variable that marks the child. The offscreen platform lets the
    // program open its window without a display.
    environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    // Both channels are read as one, so it does not matter on which of them the program writes its
    // log.
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(MIRALTO_PROGRAM), QStringList());
    QVERIFY(program.waitForStarted());
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += program.readAll()).contains("[CONTROLLER] Network restore : true"), 30000);
    // The program stays open after its start, so it has to be stopped. The files and addresses
    // below are then its final state.
    program.kill();
    QVERIFY(program.waitForFinished());
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
    QVERIFY(!QFile::exists("restore.txt"));
    QVERIFY(QFile::exists("restore.done"));
}

// At start-up: a restore.txt is run only while its address is on the PC, and
// never again once done.
void TestControllerNetwork::earlierRestoreFile_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("onPc");
    QTest::addColumn<QVariantList>("message");

    const QByteArray script = "pushd interface ip \r\ndelete address name=\"msenpc0\" addr=192.168.1.17\r\npopd \r\n";
    QTest::newRow("address left on the PC")
            << script << true
            << QVariantList {2,
                             "The temporary address 192.168.1.17 that an earlier run left on \"msenpc0\" was removed."};
    // Nothing to remove, so the script is neither run nor mentioned. It is still renamed to
    // restore.done, or every later start would look at it again.
    QTest::newRow("address already gone") << script << false << QVariantList();
    // Without an address nobody can say whether the script is still needed. It is put aside unused
    // like the one above.
    QTest::newRow("no address named") << QByteArray("pushd interface ip \r\npopd \r\n") << false << QVariantList();
    QTest::newRow("no restore file") << QByteArray() << false << QVariantList();
}

void TestControllerNetwork::earlierRestoreFile()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, onPc);
    QFETCH(QVariantList, message);

    if (!script.isEmpty()) {
        // The file object ends with this block and so closes the file. The Controller then finds
        // the complete script.
        QFile earlier("restore.txt");
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write(script);
    }
    if (onPc)
        QVERIFY(TestNetwork::ip({"addr", "add", "192.168.1.17/24", "dev", pcInterface}));
    // No interface is chosen here, as at the start of the program. Interface and address have to
    // come from the script itself.
    Controller controller;
    QSignalSpy messages(&controller, &Controller::sigMessageToUpperLayer);
    controller.restoreEarlierChange();
    QCOMPARE(messages.count(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(messages.at(0), message);
    QCOMPARE(interpreterRuns().size(), onPc ? 1 : 0);
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
    QVERIFY(!QFile::exists("restore.txt"));
    // restore.done appears exactly when there was a restore.txt, whether or not that was run.
    QCOMPARE(QFile::exists("restore.done"), !script.isEmpty());
    QVERIFY(!controller.networkChange()->restorePending());

    // Done once: the next start finds nothing to run.
    controller.restoreEarlierChange();
    QCOMPARE(messages.count(), message.isEmpty() ? 0 : 1);
    QCOMPARE(interpreterRuns().size(), onPc ? 1 : 0);
}

void TestControllerNetwork::noInterfaceSelected()
{
    Controller controller;
    QSignalSpy messages(&controller, &Controller::sigMessageToUpperLayer);
    QList<bool> answers;
    LogCapture log;
    // The interface name was left as the constructor set it. This comes as a hint of kind 1, where
    // an interface that does not exist gives an error of kind 0.
    requestChange(&controller, farDevice, &answers);
    QCOMPARE(answers, QList<bool> {false});
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0), (QVariantList {1, "Please select one interface"}));
    QCOMPARE(log.linesStartingWith("[CONTROLLER]"), QStringList());
    QCOMPARE(interpreterRuns(), QStringList());
}

void TestControllerNetwork::unknownInterface()
{
    Controller controller;
    // A name that no interface here has, so the lookup fails after the request was accepted, and
    // the way out has to release the lock.
    ControllerProbe::interfaceName(controller) = QStringLiteral("msennone0");
    QSignalSpy messages(&controller, &Controller::sigMessageToUpperLayer);
    QList<bool> answers;
    requestChange(&controller, farDevice, &answers);
    QCOMPARE(answers, QList<bool> {false});
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0), (QVariantList {0, "Invalid interface, please check that connection is up"}));
    QCOMPARE(interpreterRuns(), QStringList());
    // The mutex was given back.
    QVERIFY(ControllerProbe::changeLock(controller).tryLock());
    ControllerProbe::changeLock(controller).unlock();
}

void TestControllerNetwork::configureWithNothingSelected_data()
{
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("entry");

    QTest::newRow("empty list, no click") << false << QString();
    QTest::newRow("listed, no click") << true << QString();
    // The entry begins with index 1 while the list holds only the device with index 0, so it must
    // select nothing and must not reach past the end.
    QTest::newRow("entry beyond the list") << true << "1 - MAC 00:11:22:aa:bb:cd - IP 192.168.0.11";
    // "clear" is no list entry but a mark for the test: it selects the device properly and then
    // empties the list, so the old selection must not survive.
    QTest::newRow("after CLEAR") << true << "clear";
}

void TestControllerNetwork::configureWithNothingSelected()
{
    QFETCH(bool, listed);
    QFETCH(QString, entry);

    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    if (listed)
        QVERIFY(controller.listDevice(mac, nearDevice));
    if (entry == "clear") {
        controller.mainWindowCmdHandler(Controller::CMD_SELECT_DEVICE, "0 - MAC " + mac + " - IP " + nearDevice);
        controller.mainWindowCmdHandler(Controller::CMD_CLEAR_DEVICES, QString());
    } else if (!entry.isEmpty()) {
        controller.mainWindowCmdHandler(Controller::CMD_SELECT_DEVICE, entry);
    }
    // Created after the selection steps, so the single message can only come from opening the
    // device.
    QSignalSpy messages(&controller, &Controller::sigMessageToUpperLayer);
    LogCapture log;
    controller.openSelectedDevice();
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0), (QVariantList {1, "Please select one device"}));
    QCOMPARE(log.linesStartingWith("[MODBUSTCP]"), QStringList());
    QCOMPARE(QDir::current().entryList(QDir::Files), QStringList());
    // After CLEAR the list is empty and the loop has nothing to check. The message and the log
    // above cover that row.
    for (const Sensor *sensor : controller.listedDevices().devices())
        QVERIFY(!sensor->isWindowOpen());
}

void TestControllerNetwork::configureReadsAndRecordsDevice()
{
    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    QVERIFY(controller.listDevice(mac, nearDevice));
    controller.mainWindowCmdHandler(Controller::CMD_SELECT_DEVICE, "0 - MAC " + mac + " - IP " + nearDevice);
    const int requests = recordedRequests(nearRecordVariable).size();
    // The test devices do not carry the listed MAC on their veth.
    trustNeighbourTable(controller.deviceAt(0));

    controller.openSelectedDevice();
    Sensor *sensor = controller.deviceAt(0);
    QVERIFY(sensor->isWindowOpen());
    // The device's block gives the gateway that discovery could not know.
    QCOMPARE(fields(*sensor), (QStringList {nearDevice, "255.255.255.0", "192.168.0.2"}));
    // Opening the window costs exactly one request, a read. Neither a second read nor a write may
    // follow from merely looking at a device.
    QCOMPARE(recordedRequests(nearRecordVariable).mid(requests),
             QList<QByteArray> {QByteArray::fromHex("000000000006ff03fa100006")});
    QCOMPARE(fileContent("001122aabbcc.log"), storedRecord(mac + " 192.168.0.10 255.255.255.0 192.168.0.2"));
    QCOMPARE(interpreterRuns(), QStringList());
}

void TestControllerNetwork::configureThroughUnfitInterface_data()
{
    // "change" holds the arguments for ip that make the interface unfit. init() repairs both cases
    // before the next test.
    QTest::addColumn<QStringList>("change");
    QTest::addColumn<QString>("warning");
    QTest::newRow("no link") << QStringList {"link", "set", pcInterface, "down"}
                             << "\"msenpc0\" has no link: is the network cable plugged in and the device switched "
                                "on? The device 192.168.0.10 was not read.";
    QTest::newRow("no IPv4 address")
            << QStringList {"addr", "flush", "dev", pcInterface}
            << "\"msenpc0\" has no IPv4 address, so the PC cannot reach the device 192.168.0.10 through it: give "
               "the PC an address in the device's subnet, or choose the interface the device is connected to. The "
               "device was not read.";
}

// A read that could only fail is not tried: the technician learns why.
void TestControllerNetwork::configureThroughUnfitInterface()
{
    QFETCH(QStringList, change);
    QFETCH(QString, warning);

    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    QVERIFY(controller.listDevice(mac, nearDevice));
    controller.mainWindowCmdHandler(Controller::CMD_SELECT_DEVICE, "0 - MAC " + mac + " - IP " + nearDevice);
    const int requests = recordedRequests(nearRecordVariable).size();
    // Done after the device was listed and selected, so the interface goes bad between the scan
    // and the opening, and only the check at the opening can notice it.
    QVERIFY(TestNetwork::ip(change));
    QSignalSpy messages(&controller, &Controller::sigMessageToUpperLayer);

    controller.openSelectedDevice();
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0), (QVariantList {1, warning}));
    QVERIFY(!controller.deviceAt(0)->isWindowOpen());
    // The near device received nothing new, so the attempt was given up before any connection.
    QCOMPARE(recordedRequests(nearRecordVariable).size(), requests);
    QCOMPARE(interpreterRuns(), QStringList());
}

void TestControllerNetwork::applyOutsideSubnet()
{
    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    QSignalSpy messages(&controller, &Controller::sigMessageToUpperLayer);
    // Connected before the device window, so it sees the PC's addresses while
    // the window is about to write.
    QStringList addressesWhenReady;
    connect(&controller, &Controller::sigControllerNetworkReady, this,
            [&addressesWhenReady] { addressesWhenReady = pcAddresses(); });
    QVERIFY(controller.listDevice(mac, farDevice));
    controller.mainWindowCmdHandler(Controller::CMD_SELECT_DEVICE, "0 - MAC " + mac + " - IP " + farDevice);
    const int requests = recordedRequests(farRecordVariable).size();
    // Created after the device was listed, so it holds only later changes of the list. One is
    // expected at the end.
    QSignalSpy items(&controller, &Controller::sigControllerNewItem);

    // Out of reach before the change: the window is opened through the same
    // temporary address as an Apply, which is gone again once it shows.
    Sensor *sensor = controller.deviceAt(0);
    trustNeighbourTable(sensor);
    controller.openSelectedDevice();
    QVERIFY(sensor->isWindowOpen());
    QCOMPARE(addressesWhenReady, (QStringList {pcAddress, "192.168.1.17/24"}));
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
    // These are the values the far server was started with. A test that writes to the far device
    // must therefore not be placed before this one.
    QCOMPARE(fields(*sensor), (QStringList {farDevice, "255.255.255.0", "192.168.1.1"}));
    const QByteArray opened = fileContent("001122aabbcc.log");
    QCOMPARE(opened, storedRecord(mac + " 192.168.1.10 255.255.255.0 192.168.1.1"));
    // Emptied so that the same two addresses further down can only come from the Apply and not
    // from the opening.
    addressesWhenReady.clear();

    const QStringList newParameters {"192.168.1.20", "255.255.255.0", "192.168.1.1"};
    for (int i = 0; i < 3; ++i) {
        auto *field = windowOf(*sensor).findChild<QLineEdit *>(
                QStringList {"lineEdit_ip", "lineEdit_mask", "lineEdit_gw"}.at(i));
        // Selecting the old text first makes the typed characters replace it. Typing through key
        // events goes through the field's own input handling, as with a user.
        field->selectAll();
        QTest::keyClicks(field, newParameters.at(i));
    }
    // While the user edits, the PC holds no temporary address. The Apply has to ask for one again.
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
    QTest::mouseClick(windowOf(*sensor).findChild<QPushButton *>("pushButton_apply"), Qt::LeftButton);

    QCOMPARE(addressesWhenReady, (QStringList {pcAddress, "192.168.1.17/24"}));
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
    QCOMPARE(recordedRequests(farRecordVariable).mid(requests),
             (QList<QByteArray> {QByteArray::fromHex("000000000006ff03fa100006"),
                                 QByteArray::fromHex("000000000013ff10fa1000060cc0a80114ffffff00c0a80101")}));
    // restore.done is there and restore.txt is not, so the temporary address was given back both
    // times. The names come sorted, so the order of this list matters.
    QCOMPARE(QDir::current().entryList(QDir::Files),
             (QStringList {"001122aabbcc.bak", "001122aabbcc.log", "restore.done", "tmp.txt"}));
    // The record from the opening is kept unchanged as the backup, while the .log now tells the
    // new parameters.
    QCOMPARE(fileContent("001122aabbcc.bak"), opened);
    QCOMPARE(fileContent("001122aabbcc.log"), storedRecord(mac + " 192.168.1.20 255.255.255.0 192.168.1.1"));
    // This Controller never chose an interface for a scan, so the reboot cannot be watched.
    QCOMPARE(messages.count(), 2);
    QCOMPARE(messages.at(0), (QVariantList {2, succeeded}));
    QCOMPARE(messages.at(1),
             (QVariantList {1,
                            "The device " + mac +
                                    " cannot be verified after its reboot: no interface is chosen for the scan. Choose "
                                    "the interface, press SCAN and reboot the device."}));
    QCOMPARE(items.count(), 1);
    QCOMPARE(items.at(0).at(0).value<Controller::itemId>(), Controller::ITEM_CHANGED_DEVICE);
    // Still the old address, because the device uses the new one only after its reboot.
    QCOMPARE(items.at(0).at(1).toString(), "0 - MAC " + mac + " - IP 192.168.1.10 - scan required");
    QVERIFY(!sensor->isWindowOpen());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!controller.networkChange()->restorePending());
}

// A device that is gone (switched off, unplugged) is told within seconds, not
// after five connection attempts: nobody on the segment answers its address.
// One that answers there but refuses the connection (still booting) keeps the
// five attempts of a write. The PC's temporary address is gone afterwards.
void TestControllerNetwork::goneDeviceIsToldInSeconds_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("writing");
    QTest::addColumn<QString>("reason");
    // The number of connections opened, counted by their log lines. One is enough when nobody is
    // there, and five are made for a write to a device that refuses.
    QTest::addColumn<int>("attempts");
    // A neighbour entry the PC kept from an earlier exchange, as after a read
    // moments before the device was unplugged.
    QTest::addColumn<bool>("remembered");

    const QString gone = QStringLiteral("No device answers at %1 on the interface msenpc0: check that the device is "
                                        "switched on and its cable is plugged in.");
    const QString refused = QStringLiteral(
            "The device at %1 answers on the network but refuses connections to its Modbus port 502: its Modbus "
            "service is not running (restart the device), or it is no device that Miralto configures.");
    // Nothing holds either of the .30 addresses. The first can be tried at once, the second needs
    // a temporary address first, and each is read and written with and without a remembered
    // neighbour, which makes eight rows.
    for (const QString &device : {QStringLiteral("192.168.0.30"), QStringLiteral("192.168.1.30")}) {
        const QString where = device == "192.168.0.30" ? " in the PC's subnet" : " outside it";
        QTest::newRow(qPrintable("read, gone" + where)) << device << false << gone.arg(device) << 1 << false;
        QTest::newRow(qPrintable("write, gone" + where)) << device << true << gone.arg(device) << 1 << false;
        // The kept entry names the right MAC and claims to be reachable. It must not pass for
        // proof that the device is still there, so the outcome is the same as without it.
        QTest::newRow(qPrintable("read, gone, remembered" + where)) << device << false << gone.arg(device) << 1 << true;
        QTest::newRow(qPrintable("write, gone, remembered" + where)) << device << true << gone.arg(device) << 1 << true;
    }
    // The address exists on the devices' side but has no listener, so the connection is refused at
    // once. A refusal shows that somebody is there, hence the five attempts.
    QTest::newRow("write, booting") << bootingDevice << true << refused.arg(bootingDevice) << 5 << false;
}

void TestControllerNetwork::goneDeviceIsToldInSeconds()
{
    QFETCH(QString, device);
    QFETCH(bool, writing);
    QFETCH(QString, reason);
    QFETCH(int, attempts);
    QFETCH(bool, remembered);

    // replace works whether or not an entry exists. The state "reachable" makes the system use the
    // entry without asking on the segment first.
    if (remembered)
        QVERIFY(TestNetwork::ip({"neigh", "replace", device, "lladdr", mac, "dev", pcInterface, "nud", "reachable"}));
    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    QVERIFY(controller.listDevice(mac, device));
    // trustNeighbourTable() is left out on purpose of this setup, since the real neighbour table
    // is what decides these rows.
    Sensor *sensor = controller.deviceAt(0);
    QSignalSpy messages(&controller, &Controller::sigMessageToUpperLayer);
    LogCapture log;
    QElapsedTimer told;
    told.start();
    if (writing)
        QVERIFY(!controller.writeDevice(sensor, "192.168.0.20", "255.255.255.0", "192.168.0.2"));
    else
        QVERIFY(!controller.readDevice(sensor));
    const qint64 elapsedMs = told.elapsed();

    // Five attempts of a write took about 23 s.
    QVERIFY2(elapsedMs < 10000, qPrintable(QString::number(elapsedMs)));
    // The time limit alone would not tell one attempt from five quick ones, so the attempts are
    // counted as well.
    QCOMPARE(log.linesStartingWith("[MODBUSTCP] Open").size(), attempts);
    // A write reports its failure as a message, while a read leaves the reason with the sensor.
    // Only the last message is compared, since others may come before it.
    if (writing)
        QCOMPARE(messages.last(), (QVariantList {0, "Reconfiguration failed: " + reason}));
    else
        QCOMPARE(sensor->readProblemText(), reason);
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
}

// 192.168.1.17 is a good address for the device in its subnet; that the PC
// holds it for the moment, as its temporary address for this very write, is
// no reason to refuse it (a plan may well give a device that address).
void TestControllerNetwork::writeTheTemporaryAddressItself()
{
    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    QSignalSpy messages(&controller, &Controller::sigMessageToUpperLayer);
    QVERIFY(controller.listDevice(mac, farDevice));
    Sensor *sensor = controller.deviceAt(0);
    trustNeighbourTable(sensor);
    const int requests = recordedRequests(farRecordVariable).size();

    const bool written = controller.writeDevice(sensor, "192.168.1.17", "255.255.255.0", "192.168.1.1");
    // constLast() must not be called on an empty list, so a write that told nothing gives an empty
    // text.
    QVERIFY2(written, qPrintable(messages.isEmpty() ? QString() : messages.constLast().at(1).toString()));
    QCOMPARE(recordedRequests(farRecordVariable).mid(requests),
             QList<QByteArray> {QByteArray::fromHex("000000000013ff10fa1000060cc0a80111ffffff00c0a80101")});
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
}

// Choosing another interface after the scan does not move the device: the
// temporary address goes on the interface of the capture that found it.
void TestControllerNetwork::deviceReachedThroughItsCaptureInterface()
{
    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    QVERIFY(controller.listDevice(mac, farDevice));
    // Changed after the device was listed. pcAddresses() always asks the first interface, so the
    // temporary address in the list below shows that the change went there and not to lo.
    ControllerProbe::interfaceName(controller) = QStringLiteral("lo");
    QStringList addressesWhenReady;
    connect(&controller, &Controller::sigControllerNetworkReady, this,
            [&addressesWhenReady] { addressesWhenReady = pcAddresses(); });
    QList<bool> answers;
    requestChange(&controller, farDevice, &answers);
    QCOMPARE(answers, QList<bool> {true});
    QCOMPARE(addressesWhenReady, (QStringList {pcAddress, "192.168.1.17/24"}));
    controller.sensorEventRequestNetworkRestore();
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
}

// A written device is read back when it announces the written address after
// its reboot, through a temporary address as for the write, once however often
// it announces itself.
void TestControllerNetwork::verifiedAfterWrite()
{
    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    // The scan that found the device still runs.
    ControllerProbe::scanning(controller) = true;
    QSignalSpy verified(&controller, &Controller::sigDeviceVerified);
    QSignalSpy items(&controller, &Controller::sigControllerNewItem);
    QVERIFY(controller.listDevice(mac, farDevice));
    Sensor *sensor = controller.deviceAt(0);
    trustNeighbourTable(sensor);
    const int requests = recordedRequests(farRecordVariable).size();

    QVERIFY(controller.writeDevice(sensor, farDevice, "255.255.255.0", "192.168.1.1"));
    const QString listed = "0 - MAC " + mac + " - IP " + farDevice;
    QCOMPARE(items.last(),
             (QVariantList {QVariant::fromValue(Controller::ITEM_CHANGED_DEVICE), listed + " - waiting for reboot"}));
    // The address of the write is already gone, so the read-back later has to take one of its own.
    QCOMPARE(pcAddresses(), QStringList {pcAddress});

    for (int i = 0; i < 3; ++i)
        QVERIFY(ControllerProbe::captureLines(controller).parseLine(rebootAnnouncement(farDevice)));
    // wait() notices only signals that come while it waits. The read-back therefore has to run
    // from the event loop and not inside parseLine().
    QVERIFY(verified.wait(20000));
    QCOMPARE(verified.at(0), (QVariantList {mac, true, QString()}));
    QCOMPARE(items.last(),
             (QVariantList {QVariant::fromValue(Controller::ITEM_VERIFIED_DEVICE), listed + " - verified"}));
    // Gives the second and third announcement 200 ms to cause another verification. The check
    // passes when none comes in that time.
    QVERIFY(!QTest::qWaitFor([&verified] { return verified.count() > 1; }, 200));
    // One write and one read in spite of three announcements.
    QCOMPARE(recordedRequests(farRecordVariable).mid(requests),
             (QList<QByteArray> {QByteArray::fromHex("000000000013ff10fa1000060cc0a8010affffff00c0a80101"),
                                 QByteArray::fromHex("000000000006ff03fa100006")}));
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
    QCOMPARE(fileContent("001122aabbcc.log"), storedRecord(mac + " 192.168.1.10 255.255.255.0 192.168.1.1"));
    // Only the end of the line is compared, and the single line break shows that one record was
    // written and not one for each announcement.
    const QString record = QString::fromUtf8(fileContent("001122aabbcc.verify"));
    QVERIFY2(record.endsWith(" " + mac +
                             " verified written 192.168.1.10 255.255.255.0 192.168.1.1 read 192.168.1.10 "
                             "255.255.255.0 192.168.1.1\n") &&
                     record.count('\n') == 1,
             qPrintable(record));
}

// What the read-back finds: the parameters written, others, or no answer
// from the right device.
void TestControllerNetwork::readBackOutcomes_data()
{
    // "neighbour" is the MAC found behind the device's address. An empty "detail" means verified,
    // and "record" is the end of the line expected in the .verify file.
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("neighbour");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("record");

    QTest::newRow("verified in the PC's subnet")
            << nearDevice << QStringList {nearDevice, "255.255.255.0", "192.168.0.2"} << mac << QString()
            << "verified written 192.168.0.10 255.255.255.0 192.168.0.2 read 192.168.0.10 255.255.255.0 192.168.0.2";
    // The address is the same as announced, so the read-back takes place. Only mask and gateway
    // differ from what the near device holds, and that must be enough for a mismatch.
    QTest::newRow("mask and gateway not taken")
            << nearDevice << QStringList {nearDevice, "255.255.0.0", "192.168.1.1"} << mac
            << "the device reports 192.168.0.10 255.255.255.0 192.168.0.2"
            << "mismatch written 192.168.0.10 255.255.0.0 192.168.1.1 read 192.168.0.10 255.255.255.0 192.168.0.2";
    // Used twice, because the same sentence has to reach both the list entry and the record.
    const QString otherDevice = "The address 192.168.0.10 is answered by the device 00:11:22:99:99:99, not by the "
                                "selected device 00:11:22:aa:bb:cc: nothing was read or written. Power one device at "
                                "a time, or give the other device another address first.";
    QTest::newRow("another device answers")
            << nearDevice << QStringList {nearDevice, "255.255.255.0", "192.168.0.2"} << "00:11:22:99:99:99"
            << "not verified: " + otherDevice
            << "failed written 192.168.0.10 255.255.255.0 192.168.0.2 reason " + otherDevice;
}

void TestControllerNetwork::readBackOutcomes()
{
    QFETCH(QString, device);
    QFETCH(QStringList, written);
    QFETCH(QString, neighbour);
    QFETCH(QString, detail);
    QFETCH(QString, record);

    Controller controller;
    ControllerProbe::interfaceName(controller) = pcInterface;
    ControllerProbe::scanning(controller) = true;
    QSignalSpy verified(&controller, &Controller::sigDeviceVerified);
    QSignalSpy items(&controller, &Controller::sigControllerNewItem);
    QVERIFY(controller.listDevice(mac, device));
    neighbourTableHolds(*controller.deviceAt(0), neighbour);
    // Nothing is written: the test only claims that these values were. No test writes to the near
    // device, so it keeps its first parameters and the claim alone decides between verified and
    // mismatch.
    controller.expectVerification(mac, written.at(0), written.at(1), written.at(2));
    QVERIFY(ControllerProbe::captureLines(controller).parseLine(rebootAnnouncement(device)));
    QVERIFY(verified.wait(20000));

    QCOMPARE(verified.at(0), (QVariantList {mac, detail.isEmpty(), detail}));
    const QString listed = "0 - MAC " + mac + " - IP " + device;
    // Three forms are possible: " - verified" without a detail, the detail alone when it already
    // begins with "not verified", and " - mismatch: " before the detail otherwise.
    QCOMPARE(
            items.last(),
            detail.isEmpty()
                    ? (QVariantList {QVariant::fromValue(Controller::ITEM_VERIFIED_DEVICE), listed + " - verified"})
                    : (QVariantList {QVariant::fromValue(Controller::ITEM_MISMATCHED_DEVICE),
                                     listed + (detail.startsWith("not verified") ? " - " : " - mismatch: ") + detail}));
    const QString line = QString::fromUtf8(fileContent("001122aabbcc.verify"));
    QVERIFY2(line.endsWith(" " + mac + " " + record + "\n"), qPrintable(line));
    QCOMPARE(pcAddresses(), QStringList {pcAddress});
}

// Outside: builds the namespaces and the devices, runs the tests above inside
// the PC's namespace, and removes everything again whatever the outcome.
class TestControllerNetworkInNamespaces : public QObject
{
    Q_OBJECT

private slots:
    void insideNamespaces();
};

namespace {

// A libmodbus test server in the devices' namespace, stopped by its own id.
bool startDevice(QProcess *server, const QString &ns, const QString &address, const QByteArray &block,
                 const QString &record)
{
    // Errors of the server appear in the test's own output, while its standard output stays
    // readable here for the "ready" line.
    server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // ip replaces itself by the server it starts, so the process id of this QProcess is the
    // server's, and stopDevice() reaches it directly.
    server->start(QStringLiteral("ip"),
                  {"netns", "exec", ns, ModbusServerProcess::programPath(), "--address", address, "--block",
                   QString::fromLatin1(block.toHex()), "--record", record});
    // Waits for a complete line, as "ready" could arrive in pieces. A server that ends or stays
    // silent for five seconds makes the start fail, so no test begins against a device that does
    // not listen yet.
    while (!server->canReadLine()) {
        if (!server->waitForReadyRead(5000))
            return false;
    }
    return server->readLine().trimmed() == "ready";
}

void stopDevice(QProcess *server)
{
    // A polite request first, then a kill after three seconds. For a process that never started
    // these calls do nothing, so it can also be used after a failed start.
    server->terminate();
    if (!server->waitForFinished(3000)) {
        server->kill();
        server->waitForFinished(3000);
    }
}

} // namespace

void TestControllerNetworkInNamespaces::insideNamespaces()
{
#ifndef Q_OS_LINUX
    QSKIP("Network namespaces exist on Linux only");
#else
    const QString whyNot = TestNetwork::whyNoNamespaces();
    if (!whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));

    // The process id keeps the names apart when two runs of the test happen at the same time on
    // one machine.
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    const QString pcNs = QStringLiteral("msen-pc-") + suffix;
    const QString deviceNs = QStringLiteral("msen-dev-") + suffix;
    // Declared before the servers and their stopper, so it is destroyed after them: the servers
    // are stopped first, and then the namespaces go.
    TestNetwork network;
    QVERIFY(network.addNamespace(pcNs));
    QVERIFY(network.addNamespace(deviceNs));
    // The peer is created directly in the devices' namespace, so no second step has to move it
    // there.
    QVERIFY(TestNetwork::ipIn(
            pcNs, "link add " + pcInterface + " type veth peer name " + deviceInterface + " netns " + deviceNs));
    QVERIFY(TestNetwork::ipIn(pcNs, "addr add " + pcAddress + " dev " + pcInterface));
    QVERIFY(TestNetwork::ipIn(deviceNs, "addr add " + nearDevice + "/24 dev " + deviceInterface));
    QVERIFY(TestNetwork::ipIn(deviceNs, "addr add " + farDevice + "/24 dev " + deviceInterface));
    QVERIFY(TestNetwork::ipIn(deviceNs, "addr add " + bootingDevice + "/24 dev " + deviceInterface));
    // Both ends have to be up: a veth whose peer is down has no link, and the tests would get the
    // warning about the unplugged cable.
    QVERIFY(TestNetwork::ipIn(pcNs, "link set " + pcInterface + " up"));
    QVERIFY(TestNetwork::ipIn(deviceNs, "link set " + deviceInterface + " up"));

    QTemporaryDir records;
    QVERIFY(records.isValid());
    QProcess nearServer;
    QProcess farServer;
    // Stops both servers on every way out, also when one of the checks below returns early. It is
    // declared after them and so is destroyed before them.
    struct Stopper
    {
        QProcess *near;
        QProcess *far;
        ~Stopper()
        {
            stopDevice(near);
            stopDevice(far);
        }
    } stopper {&nearServer, &farServer};
    QVERIFY(startDevice(&nearServer, deviceNs, nearDevice, QByteArray::fromHex("c0a8000a ffffff00 c0a80002"),
                        records.filePath("near.txt")));
    QVERIFY(startDevice(&farServer, deviceNs, farDevice, QByteArray::fromHex("c0a8010a ffffff00 c0a80101"),
                        records.filePath("far.txt")));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(childVariable), QStringLiteral("1"));
    environment.insert(QLatin1String(nearRecordVariable), records.filePath("near.txt"));
    environment.insert(QLatin1String(farRecordVariable), records.filePath("far.txt"));
    environment.insert(QLatin1String(deviceNamespaceVariable), deviceNs);
    QByteArray output;
    // Runs this same program again with no arguments, so arguments of the outer run, such as a
    // test name, do not reach the inner one. All inner tests together have two minutes.
    const int status = TestNetwork::runInside(pcNs, {}, environment, 120000, &output);
    // The inner test's own report, test by test.
    for (const QByteArray &line : output.split('\n')) {
        // Indented lines are kept because Qt Test prints the compared values and the place of a
        // failure that way.
        if (line.startsWith("PASS") || line.startsWith("FAIL") || line.startsWith("SKIP") ||
            line.startsWith("Totals") || line.startsWith("   "))
            qInfo("%s", line.constData());
    }
    QVERIFY2(status == 0, output.constData());
    // An exit status of 0 alone could also come from a run that tested nothing, so the summary has
    // to be there too. The space before the 0 keeps "10 failed" from passing.
    QVERIFY2(output.contains("Totals:") && output.contains(" 0 failed"), output.constData());
#endif
}

int main(int argc, char *argv[])
{
    // Needed in every mode, also in the child that only changes the address, since changeAndWait()
    // enters the event loop and the tests open windows.
    QApplication application(argc, argv);
    // Has to be asked first: the child to be killed is started from an inner test and inherits
    // childVariable as well, so the other order would run all the tests again in it.
    if (qEnvironmentVariableIsSet(changeAndWaitVariable))
        return TestControllerNetwork::changeAndWait();
    if (qEnvironmentVariableIsSet(childVariable)) {
        TestControllerNetwork inside;
        return QTest::qExec(&inside, argc, argv);
    }
    TestControllerNetworkInNamespaces outside;
    return QTest::qExec(&outside, argc, argv);
}

#include "tst_controllernetwork.moc"
