// The device record and its log files, used without ever showing the window.
#include "devicerecord.h"
#include "sensor.h"
#include "sensortesthelpers.h"
#include "sensorwindow.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Letters in their capture case: file names and comparisons keep the case.
const QString mac = QStringLiteral("00:11:22:aa:bb:cc");
// The MAC with its colons taken out, plus the extension: "00:11:22:aa:bb:cc" gives "001122aabbcc".
// Both names are spelled out here rather than computed, so a change in how the record builds them
// makes these tests fail.
const QString logName = QStringLiteral("001122aabbcc.log");
const QString backupName = QStringLiteral("001122aabbcc.bak");

// Undo shows the pending parameters that readLoggedConfig set, which makes
// them visible without reaching into the record.
void pressUndo(Sensor *sensor)
{
    // click() works on a window that was never shown, as long as the button is enabled. The lookup
    // goes by object name: if the button is renamed, findChild returns null and the call crashes
    // instead of failing a check.
    windowOf(*sensor).findChild<QPushButton *>(QStringLiteral("pushButton_Undo"))->click();
}

} // namespace

// Files are named relative to the current folder, and several tests compare its whole listing, so
// each test depends on starting in an empty folder. What the sensor holds is observed from
// outside: current values through the window fields and getIp(), pending ones through the log file
// that logNewConfig() writes or through Undo.
class TestSensorRecord : public SensorTestFixture
{
    Q_OBJECT

private slots:
    void acceptanceRule_data();
    void acceptanceRule();
    void refusedTripleChangesNothing();
    void pendingParametersLeaveWindowAndCurrentAlone();
    void accessors();

    void currentRecordBytes();
    void currentRecordTwiceKeepsOneRecord();
    void newRecordKeepsPreviousAsBackup();
    void newRecordWithoutPreviousLog();
    void failedBackupKeepsPreviousRecord();
    void readLoggedConfig_data();
    void readLoggedConfig();
    void readLoggedConfigMissingFileCreatesNone();
    void macTextThatNamesNoFile_data();
    void macTextThatNamesNoFile();
    void recordFilesWithoutWindow();
};

void TestSensorRecord::acceptanceRule_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("shown");

    // Must stay equal to the triple that acceptanceRule() sets first: a refused row expects that
    // earlier address to be still in place.
    const QStringList unchanged {"10.0.0.1", "255.0.0.0", "10.0.0.254"};
    QTest::newRow("complete") << "192.168.0.10"
                              << "255.255.255.0"
                              << "192.168.0.1" << true << QStringList {"192.168.0.10", "255.255.255.0", "192.168.0.1"};
    // An empty gateway is accepted and stands for 0.0.0.0. The rows below show that this leniency
    // covers empty text alone: a gateway that is present but malformed or too short refuses the
    // whole triple.
    QTest::newRow("empty gateway") << "192.168.0.10"
                                   << "255.255.255.0"
                                   << "" << true << QStringList {"192.168.0.10", "255.255.255.0", "0.0.0.0"};
    QTest::newRow("malformed gateway") << "192.168.0.10"
                                       << "255.255.255.0"
                                       << "192.168.0.x" << false << unchanged;
    QTest::newRow("gateway with two dots") << "192.168.0.10"
                                           << "255.255.255.0"
                                           << "192.168.0" << false << unchanged;
    QTest::newRow("mask not contiguous") << "192.168.0.10"
                                         << "255.0.255.0"
                                         << "0.0.0.0" << true << QStringList {"192.168.0.10", "255.0.255.0", "0.0.0.0"};
    QTest::newRow("address with two dots") << "192.168.0"
                                           << "255.255.255.0"
                                           << "" << false << unchanged;
    QTest::newRow("octet above 255") << "192.168.0.300"
                                     << "255.255.255.0"
                                     << "" << false << unchanged;
    // Unlike the gateway, the mask has no default, so leaving it empty refuses the triple.
    QTest::newRow("empty mask") << "192.168.0.10"
                                << ""
                                << "" << false << unchanged;
    QTest::newRow("mask with four dots") << "192.168.0.10"
                                         << "255.255.255.0."
                                         << "" << false << unchanged;
    // An IPv6 text can hold three dots; it has no 4-byte form for the device.
    QTest::newRow("IPv6 text with three dots") << "::ffff:192.168.0.10"
                                               << "255.255.255.0"
                                               << "" << false << unchanged;
}

void TestSensorRecord::acceptanceRule()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    QFETCH(bool, accepted);
    QFETCH(QStringList, shown);

    Sensor sensor(mac, nullptr);
    QVERIFY(sensor.setIpParameters("10.0.0.1", "255.0.0.0", "10.0.0.254"));
    QCOMPARE(sensor.setIpParameters(ip, mask, gateway), accepted);
    // Mask and gateway from discovery are shown as not read.
    QCOMPARE(fields(sensor), (QStringList {shown.at(0), "", ""}));
    QCOMPARE(sensor.getIp(), shown.at(0));
    QVERIFY(!windowOf(sensor).isVisible());
}

void TestSensorRecord::refusedTripleChangesNothing()
{
    Sensor sensor(mac, nullptr);
    QVERIFY(sensor.setIpParameters("10.0.0.1", "255.0.0.0", "10.0.0.254"));
    QVERIFY(sensor.setNewIpParameters("10.0.0.2", "255.0.0.0", "10.0.0.253"));
    // Mask and gateway are valid here and the address lacks an octet. The gateway ends in .9
    // instead of .253, so a setter that stored the good parts before refusing the bad one would be
    // noticed in the log.
    QVERIFY(!sensor.setNewIpParameters("10.0.0", "255.0.0.0", "10.0.0.9"));

    // The new device log file shows the pending parameters the record holds.
    sensor.logNewConfig();
    QCOMPARE(fileContent(logName), storedRecord(mac + " 10.0.0.2 255.0.0.0 10.0.0.253"));
}

void TestSensorRecord::pendingParametersLeaveWindowAndCurrentAlone()
{
    Sensor sensor(mac, nullptr);
    QVERIFY(sensor.setIpParameters("10.0.0.1", "255.0.0.0", ""));
    QVERIFY(sensor.setNewIpParameters("192.168.1.20", "255.255.255.0", ""));
    QCOMPARE(fields(sensor), (QStringList {"10.0.0.1", "", ""}));
    QCOMPARE(sensor.getIp(), QStringLiteral("10.0.0.1"));

    sensor.logNewConfig();
    QCOMPARE(fileContent(logName), storedRecord(mac + " 192.168.1.20 255.255.255.0 0.0.0.0"));
}

void TestSensorRecord::accessors()
{
    Sensor sensor(QStringLiteral("00:11:22:aa:bb:cc"), nullptr);
    QCOMPARE(sensor.getMac(), QStringLiteral("00:11:22:aa:bb:cc"));
    QCOMPARE(sensor.getIp(), QString());
    QVERIFY(sensor.hasMac(QStringLiteral("00:11:22:aa:bb:cc")));
    // The comparison is exact: the same digits in capitals do not match, and neither does a text
    // that lacks the last character.
    QVERIFY(!sensor.hasMac(QStringLiteral("00:11:22:AA:BB:CC")));
    QVERIFY(!sensor.hasMac(QStringLiteral("00:11:22:aa:bb:c")));
}

void TestSensorRecord::currentRecordBytes()
{
    Sensor sensor(mac, nullptr);
    QVERIFY(sensor.setNewIpParameters("192.168.0.10", "255.255.255.0", ""));
    sensor.logNewConfig();
    const QByteArray content = fileContent(logName);
    QCOMPARE(content, storedRecord(mac + " 192.168.0.10 255.255.255.0 0.0.0.0"));
    QCOMPARE(content.split(' ').mid(0, 4),
             (QList<QByteArray> {mac.toLatin1(), "192.168.0.10", "255.255.255.0", "0.0.0.0"}));
    QCOMPARE(QDir::current().entryList(QDir::Files), QStringList {logName});
}

// Parameters from discovery or a file were never read from the device: they
// neither make a record nor replace one.
void TestSensorRecord::currentRecordTwiceKeepsOneRecord()
{
    Sensor sensor(mac, nullptr);
    QVERIFY(sensor.setIpParameters("192.168.100.100", "255.255.255.0", "192.168.100.1"));
    sensor.logCurrentConfig();
    QCOMPARE(QDir::current().entryList(QDir::Files), QStringList());
    const QByteArray record = storedRecord(mac + " 10.0.0.1 255.0.0.0 0.0.0.0");
    QVERIFY(writeFile(logName, record));
    sensor.logCurrentConfig();
    QCOMPARE(fileContent(logName), record);
}

void TestSensorRecord::newRecordKeepsPreviousAsBackup()
{
    Sensor sensor(mac, nullptr);
    // The old log is written after the sensor exists, so the backup can be right only if
    // logNewConfig() takes the file as it is at that moment, not as it was at construction.
    QVERIFY(writeFile(logName, storedRecord(mac + " 192.168.0.10 255.255.255.0 0.0.0.0")));
    QVERIFY(sensor.setNewIpParameters("192.168.1.20", "255.255.255.0", "192.168.1.1"));
    sensor.logNewConfig();
    QCOMPARE(fileContent(backupName), storedRecord(mac + " 192.168.0.10 255.255.255.0 0.0.0.0"));
    QCOMPARE(fileContent(logName), storedRecord(mac + " 192.168.1.20 255.255.255.0 192.168.1.1"));

    // The next change replaces the backup with what the log held just before.
    QVERIFY(sensor.setNewIpParameters("10.1.2.3", "255.0.0.0", ""));
    sensor.logNewConfig();
    QCOMPARE(fileContent(backupName), storedRecord(mac + " 192.168.1.20 255.255.255.0 192.168.1.1"));
    QCOMPARE(fileContent(logName), storedRecord(mac + " 10.1.2.3 255.0.0.0 0.0.0.0"));
}

void TestSensorRecord::newRecordWithoutPreviousLog()
{
    Sensor sensor(mac, nullptr);
    QVERIFY(sensor.setNewIpParameters("192.168.1.20", "255.255.255.0", ""));
    sensor.logNewConfig();
    QCOMPARE(fileContent(logName), storedRecord(mac + " 192.168.1.20 255.255.255.0 0.0.0.0"));
    // With nothing to save, no backup appears, not even an empty one.
    QVERIFY(!QFile::exists(backupName));
}

void TestSensorRecord::failedBackupKeepsPreviousRecord()
{
    // A folder in the backup's place cannot be replaced by a file.
    QVERIFY(QDir::current().mkdir(backupName));
    // The file inside makes the folder non-empty, so a plain folder removal cannot clear the way
    // for the backup either.
    QVERIFY(writeFile(backupName + "/keep", "x"));

    Sensor sensor(mac, nullptr);
    QVERIFY(writeFile(logName, storedRecord(mac + " 192.168.0.10 255.255.255.0 0.0.0.0")));
    QVERIFY(sensor.setNewIpParameters("192.168.1.20", "255.255.255.0", ""));
    // Has to be set up before the call that logs. The text must match exactly, including the
    // quotes that qDebug puts around a QString, and the test also fails if the message never
    // comes.
    QTest::ignoreMessage(QtDebugMsg, "[SENSOR] Backup failed, device log file kept: \"001122aabbcc.log\"");
    sensor.logNewConfig();

    // The old record survives because a failed backup stops the change before the log is touched.
    // Writing the log regardless would lose the last copy of 192.168.0.10.
    QCOMPARE(fileContent(logName), storedRecord(mac + " 192.168.0.10 255.255.255.0 0.0.0.0"));
    QVERIFY(QFileInfo(backupName).isDir());
    QCOMPARE(fileContent(backupName + "/keep"), QByteArray("x"));
}

void TestSensorRecord::readLoggedConfig_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QStringList>("shown");

    // What Undo shows when nothing was read back: the current address, with mask and gateway blank
    // because they came from setIpParameters().
    const QStringList unchanged {"10.0.0.1", "", ""};
    QTest::newRow("own record") << storedRecord(mac + " 192.168.1.20 255.255.255.0 192.168.1.1") << true
                                << QStringList {"192.168.1.20", "255.255.255.0", "192.168.1.1"};
    // Extra carriage returns and an empty line after the gateway are tolerated, and the gateway
    // still reads as 192.168.1.1.
    QTest::newRow("record with Windows line ends")
            << QByteArray("00:11:22:aa:bb:cc 192.168.1.20 255.255.255.0 192.168.1.1 \r\r\n\r\n") << true
            << QStringList {"192.168.1.20", "255.255.255.0", "192.168.1.1"};
    QTest::newRow("no trailing blank") << QByteArray("00:11:22:aa:bb:cc 192.168.1.20 255.255.255.0 192.168.1.1") << true
                                       << QStringList {"192.168.1.20", "255.255.255.0", "192.168.1.1"};
    // A record that does not hold valid parameters brings nothing back.
    QTest::newRow("field that is no address")
            << storedRecord(mac + " 192.168.1.x 255.255.255.0 192.168.1.1") << false << unchanged;
    QTest::newRow("gateway outside the subnet")
            << storedRecord(mac + " 192.168.1.20 255.255.255.0 192.168.0.1") << false << unchanged;
    // The file name fits the device, but the MAC inside ends in cd instead of cc. The content has
    // to name the device too, and the next row shows that letter case counts.
    QTest::newRow("other device") << storedRecord("00:11:22:aa:bb:cd 192.168.1.20 255.255.255.0 192.168.1.1") << false
                                  << unchanged;
    QTest::newRow("other letter case") << storedRecord("00:11:22:AA:BB:CC 192.168.1.20 255.255.255.0 192.168.1.1")
                                       << false << unchanged;
    QTest::newRow("MAC and address only") << QByteArray("00:11:22:aa:bb:cc 192.168.1.20\r\n") << false << unchanged;
    QTest::newRow("three parts") << QByteArray("00:11:22:aa:bb:cc 192.168.1.20 255.255.255.0") << false << unchanged;
    QTest::newRow("empty file") << QByteArray() << false << unchanged;
    QTest::newRow("binary junk") << QByteArray::fromHex("fffe0020012002200320") << false << unchanged;
    // A decoder that drops a cut-off character would leave a valid gateway.
    QTest::newRow("cut-off character after the gateway")
            << QByteArray("00:11:22:aa:bb:cc 192.168.1.20 255.255.255.0 192.168.1.1\r\xee") << false << unchanged;
}

void TestSensorRecord::readLoggedConfig()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, found);
    QFETCH(QStringList, shown);

    QVERIFY(writeFile(logName, content));
    Sensor sensor(mac, nullptr);
    QVERIFY(sensor.setIpParameters("10.0.0.1", "255.0.0.0", ""));
    QCOMPARE(sensor.readLoggedConfig(".log"), found);
    // A successful read sets the pending parameters without refreshing the window, so Undo has to
    // be pressed before the fields are compared.
    pressUndo(&sensor);
    QCOMPARE(fields(sensor), shown);
    // Holds for successful reads as well: the logged address becomes pending and the current one
    // stays.
    QCOMPARE(sensor.getIp(), QStringLiteral("10.0.0.1"));
    QCOMPARE(fileContent(logName), content);
}

void TestSensorRecord::readLoggedConfigMissingFileCreatesNone()
{
    Sensor sensor(mac, nullptr);
    QVERIFY(!sensor.readLoggedConfig(".log"));
    QVERIFY(!sensor.readLoggedConfig(".bak"));
    // AllEntries includes folders, so neither a file nor a folder may be left behind by a failed
    // read.
    QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestSensorRecord::macTextThatNamesNoFile_data()
{
    // The second column is the name that would result from just dropping the colons and adding the
    // extension: "00:11:22:33:44:GG" would give "0011223344GG.log". Such a file must be neither
    // read nor written.
    QTest::addColumn<QString>("badMac");
    QTest::addColumn<QString>("lookalikeName");

    QTest::newRow("path separator") << "sub/001122334455"
                                    << "sub/001122334455.log";
    QTest::newRow("parent folder") << "../001122334455"
                                   << "../001122334455.log";
    QTest::newRow("dot") << "00.11.22.33.44.55"
                         << "00.11.22.33.44.55.log";
    QTest::newRow("not hexadecimal") << "00:11:22:33:44:GG"
                                     << "0011223344GG.log";
    QTest::newRow("blank") << "00:11:22 33:44:55"
                           << "001122 334455.log";
    QTest::newRow("colons only") << "::"
                                 << ".log";
    QTest::newRow("empty") << ""
                           << ".log";
}

void TestSensorRecord::macTextThatNamesNoFile()
{
    QFETCH(QString, badMac);
    QFETCH(QString, lookalikeName);

    // The working folder sits one level down so that "../" would stay inside
    // the temporary folder, where it can be checked.
    QVERIFY(QDir::current().mkpath("work/sub"));
    QVERIFY(QDir::setCurrent("work"));
    // The planted file holds a well-formed record that begins with the bad MAC itself. If the
    // sensor opened it, reading could succeed, so the refusal has to come from the MAC text and
    // not from the content.
    QVERIFY(writeFile(lookalikeName, (badMac + " 192.168.1.20 255.255.255.0 192.168.1.1 \r\n").toLatin1()));
    const QByteArray lookalike = fileContent(lookalikeName);

    Sensor sensor(badMac, nullptr);
    QVERIFY(sensor.setIpParameters("10.0.0.1", "255.0.0.0", ""));
    // Valid pending parameters give logNewConfig() something to write, which leaves the MAC as the
    // reason that no file appears.
    QVERIFY(sensor.setNewIpParameters("10.0.0.2", "255.0.0.0", ""));
    sensor.logCurrentConfig();
    sensor.logNewConfig();
    QVERIFY(!sensor.readLoggedConfig(".log"));

    QCOMPARE(fileContent(lookalikeName), lookalike);
    // Covers the three folders a lookalike name can point to: the parent, "sub" and the working
    // folder. Hidden files are included because a name such as ".log" counts as hidden on Unix.
    const QStringList allFiles =
            QDir(workingFolderPath()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden) +
            QDir("sub").entryList(QDir::Files | QDir::Hidden) + QDir::current().entryList(QDir::Files | QDir::Hidden);
    // The one file is the planted lookalike. A second one would mean that a log or backup was
    // written under some other name.
    QCOMPARE(allFiles.size(), 1);
}

// Drives DeviceRecord directly, with no Sensor involved, and expects the same file names and
// contents as the sensor tests.
void TestSensorRecord::recordFilesWithoutWindow()
{
    const DeviceRecord record(mac);
    IpParameters first;
    // parse() hands back an empty result on success and fills the object behind the last argument.
    QVERIFY(IpParameters::parse("10.0.0.1", "255.0.0.0", "0.0.0.0", {}, &first).isEmpty());
    IpParameters second;
    QVERIFY(IpParameters::parse("10.0.0.2", "255.0.0.0", "10.0.0.254", {}, &second).isEmpty());
    record.write(first);
    // Must follow write(): the first record has to be in the log for writeChange() to move it to
    // the backup, which read() then returns as 10.0.0.1.
    record.writeChange(second);
    QCOMPARE(fileContent(backupName), storedRecord(mac + " 10.0.0.1 255.0.0.0 0.0.0.0"));
    QCOMPARE(fileContent(logName), storedRecord(mac + " 10.0.0.2 255.0.0.0 10.0.0.254"));
    IpParameters backedUp;
    QVERIFY(record.read(DeviceRecord::backupExtension, &backedUp));
    QCOMPARE(backedUp.ip, first.ip);
    QCOMPARE(backedUp.gateway, first.gateway);
    QVERIFY(record.logVerification("confirmed", "read back"));
    // Only the end of the text is compared, so whatever precedes the MAC in the entry is left
    // open; trimmed() removes the line end first.
    QVERIFY(fileContent("001122aabbcc.verify").trimmed().endsWith((mac + " confirmed read back").toUtf8()));
}

// The sensor owns widgets even while hidden, so the tests need the application object that this
// macro creates. The moc file is included below because the Q_OBJECT class is defined in this
// source file, not in a header.
QTEST_MAIN(TestSensorRecord)
#include "tst_sensorrecord.moc"
