// Reading and writing a device's IP parameter block over Modbus TCP, against
// the libmodbus test server and a peer with canned (wrong) replies, all on
// loopback addresses.
#include "backgroundwork.h"
#include "cannedpeer.h"
#include "fakecontroller.h"
#include "logcapture.h"
#include "modbusserverprocess.h"
#include "processstate.h"
#include "sensor.h"
#include "sensortesthelpers.h"
#include "sensorwindow.h"
#include "testfiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

#include <memory>

namespace {

const QString mac = QStringLiteral("00:11:22:aa:bb:cc");
const QString logName = QStringLiteral("001122aabbcc.log");
const QString backupName = QStringLiteral("001122aabbcc.bak");

// The test server holds its own address in the block, so that a read with
// update leaves every later connection on loopback.
const QString serverAddress = QStringLiteral("127.0.0.10");
const QByteArray serverBlock = QByteArray::fromHex("7f00000a ff000000 7f000001");
const QString cannedAddress = QStringLiteral("127.0.0.11");
// Nothing listens here: a connection is refused at once.
const QString deadAddress = QStringLiteral("127.0.0.19");

const QString succeeded = QStringLiteral("Reconfiguration succeded - New IP parameters active after reboot");
const QString failed = QStringLiteral("Reconfiguration failed: ");
const QString refused = QStringLiteral(
        "The device at %1 answers on the network but refuses connections to its Modbus port 502: its Modbus service is "
        "not running (restart the device), or it is no device that Miralto configures.");

QByteArray modbusFrame(const QByteArray &payload)
{
    // MBAP header with the length of unit id + payload, then unit id 255.
    QByteArray frame = QByteArray::fromHex("00000000");
    const int length = 1 + payload.size();
    frame.append(char(length >> 8)).append(char(length & 0xff)).append(char(0xff));
    return frame + payload;
}

// The command line turns the window's check box off without showing the window.
void setAutoConfiguration(Sensor *sensor, bool on)
{
    sensor->setConfiguresLocalAddressAutomatically(on);
    QCOMPARE(windowOf(*sensor).findChild<QCheckBox *>(QStringLiteral("checkBox_autoconfig"))->isChecked(), on);
    QCOMPARE(sensor->configuresLocalAddressAutomatically(), on);
}

} // namespace

class TestSensorParameters : public SensorTestFixture
{
    Q_OBJECT

private slots:
    void readBlock_data();
    void readBlock();
    void readUnusableBlock_data();
    void readUnusableBlock();
    void readConfirmsIdentity_data();
    void readConfirmsIdentity();
    void readWithoutAddressMakesNoAttempt();
    void readFromUnreachableDevice();
    void readReply_data();
    void readReply();
    void readClosedByDevice_data();
    void readClosedByDevice();

    void writeSendsBlockBytes();
    void writeEndings_data();
    void writeEndings();
    void writeWithoutAddressMakesNoAttempt();
    void writeRefusedTripleWritesNothing();
    void writeRefusedByDevice_data();
    void writeRefusedByDevice();
    void writeDeliveredWithoutReply_data();
    void writeDeliveredWithoutReply();
    void writeToOtherDeviceWritesNothing_data();
    void writeToOtherDeviceWritesNothing();
    void writeToSharedAddressTouchesNothing_data();
    void writeToSharedAddressTouchesNothing();
    void readOrWriteInReadOnlyFolder_data();
    void readOrWriteInReadOnlyFolder();
    void cancelledWriteStillRestores();
    void logFilesAcrossTwoReconfigurations();
};

void TestSensorParameters::readBlock_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<bool>("update");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("currentIp");

    const QByteArray factory = QByteArray::fromHex("c0a8000a ffffff00 c0a80002");
    const QStringList factoryTexts {"192.168.0.10", "255.255.255.0", "192.168.0.2"};
    // Only the fields and getIp() are looked at afterwards: nothing connects
    // to the private address the block names.
    QTest::newRow("update") << factory << true << factoryTexts << "192.168.0.10";
    QTest::newRow("fields only") << factory << false << factoryTexts << serverAddress;
    QTest::newRow("own block") << serverBlock << true << QStringList {serverAddress, "255.0.0.0", "127.0.0.1"}
                               << serverAddress;
    QTest::newRow("no gateway") << QByteArray::fromHex("7f00000a ff000000 00000000") << true
                                << QStringList {serverAddress, "255.0.0.0", "0.0.0.0"} << serverAddress;
}

void TestSensorParameters::readBlock()
{
    QFETCH(QByteArray, block);
    QFETCH(bool, update);
    QFETCH(QStringList, shown);
    QFETCH(QString, currentIp);
    requireRoot();

    ModbusServerProcess server(serverAddress, block);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    Sensor sensor(mac, nullptr);
    neighbourTableHolds(sensor, mac);
    QVERIFY(sensor.setIpParameters(serverAddress, "255.255.255.0", ""));

    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("[SENSOR] Current IP address: \"%1\"").arg(currentIp)));
    QVERIFY(sensor.getConfigFromSensor(update));
    QCOMPARE(fields(sensor), shown);
    QCOMPARE(sensor.getIp(), currentIp);
    QCOMPARE(sensor.parametersRead(), update);
    if (update)
        QCOMPARE((QStringList {sensor.getIp(), sensor.getMask(), sensor.getGateway()}), shown);
    QCOMPARE(readNote(sensor), QString());
    QCOMPARE(sensor.readProblemText(), QString());
    QCOMPARE(server.recordedRequests(), QList<QByteArray> {QByteArray::fromHex("000000000006ff03fa100006")});
}

// A block that cannot be a device's parameters is a failed read: nothing of it
// is shown, taken or recorded.
void TestSensorParameters::readUnusableBlock_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QString>("reason");

    QTest::newRow("mask with a hole") << QByteArray::fromHex("7f00000a ff00ff00 7f000001")
                                      << "255.0.255.0 is not valid";
    QTest::newRow("mask of zeros") << QByteArray::fromHex("7f00000a 00000000 00000000") << "0.0.0.0 is not valid";
    QTest::newRow("network address") << QByteArray::fromHex("c0a80000 ffffff00 c0a80001") << "network address";
    QTest::newRow("broadcast address") << QByteArray::fromHex("c0a800ff ffffff00 c0a80001") << "broadcast address";
    QTest::newRow("address zero") << QByteArray::fromHex("00000000 ffffff00 00000000") << "cannot be given";
    QTest::newRow("gateway elsewhere") << QByteArray::fromHex("c0a8000a ffffff00 c0a80101") << "outside";
    QTest::newRow("text instead of a block") << QByteArray("HTTP/1.0 400") << "cannot be right";
}

void TestSensorParameters::readUnusableBlock()
{
    QFETCH(QByteArray, block);
    QFETCH(QString, reason);
    requireRoot();

    ModbusServerProcess server(serverAddress, block.leftJustified(12, ' ', true));
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    Sensor sensor(mac, nullptr);
    neighbourTableHolds(sensor, mac);
    QVERIFY(sensor.setIpParameters(serverAddress, "255.255.255.0", ""));

    QVERIFY(!sensor.getConfigFromSensor(true));
    QCOMPARE(fields(sensor), (QStringList {serverAddress, "", ""}));
    QVERIFY2(readNote(sensor).contains(reason), qPrintable(readNote(sensor)));
    QCOMPARE(sensor.getIp(), serverAddress);
    QVERIFY(!sensor.parametersRead());
    sensor.logCurrentConfig();
    QCOMPARE(QDir::current().entryList(QDir::Files), QStringList());
}

// The device is read only when the PC's neighbour table names its MAC for
// its address; another device's answer or no entry at all is not read.
void TestSensorParameters::readConfirmsIdentity_data()
{
    QTest::addColumn<QString>("neighbour");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("note");

    QTest::newRow("same MAC") << mac << true << QString();
    QTest::newRow("same MAC, other letter case") << mac.toUpper() << true << QString();
    QTest::newRow("other device")
            << "00:11:22:aa:bb:dd" << false
            << "The address 127.0.0.10 is answered by the device 00:11:22:aa:bb:dd, not by the selected device "
               "00:11:22:aa:bb:cc";
    QTest::newRow("no neighbour entry") << QString() << false
                                        << "could not confirm that the address 127.0.0.10 belongs to the selected "
                                           "device 00:11:22:aa:bb:cc";
}

void TestSensorParameters::readConfirmsIdentity()
{
    QFETCH(QString, neighbour);
    QFETCH(bool, read);
    QFETCH(QString, note);
    requireRoot();

    ModbusServerProcess server(serverAddress, serverBlock);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    FakeController controller;
    Sensor sensor(mac, &controller);
    neighbourTableHolds(sensor, neighbour);
    QVERIFY(sensor.setIpParameters(serverAddress, "255.255.255.0", ""));

    QCOMPARE(sensor.getConfigFromSensor(true), read);
    QVERIFY2(readNote(sensor).contains(note), qPrintable(readNote(sensor)));
    // Refused before the request: the other device was never read.
    QCOMPARE(server.recordedRequests().size(), read ? 1 : 0);
    // A refusal is also told at once, as a warning.
    QCOMPARE(controller.events.size(), read ? 0 : 1);
    if (!read)
        QVERIFY(controller.events.constFirst().startsWith(QLatin1String("message 1 ")));
}

void TestSensorParameters::readWithoutAddressMakesNoAttempt()
{
    Sensor sensor(mac, nullptr);
    LogCapture log;
    QVERIFY(!sensor.getConfigFromSensor(true));
    QCOMPARE(log.linesStartingWith("[MODBUSTCP]").size(), 0);
    QCOMPARE(sensor.getIp(), QString());
}

void TestSensorParameters::readFromUnreachableDevice()
{
    FakeController controller;
    Sensor sensor(mac, &controller);
    QVERIFY(sensor.setIpParameters(deadAddress, "255.255.255.0", "127.0.0.1"));
    LogCapture log;
    QVERIFY(!sensor.getConfigFromSensor(true));
    QCOMPARE(log.linesStartingWith("[MODBUSTCP] Open").size(), 1);
    // Mask and gateway from discovery are no reading: the fields say "not read".
    QCOMPARE(fields(sensor), (QStringList {deadAddress, "", ""}));
    QCOMPARE(readNote(sensor), "Subnet mask and gateway not read: " + refused.arg(deadAddress));
    QCOMPARE(sensor.readProblemText(), refused.arg(deadAddress));
    QCOMPARE(controller.events, QStringList());
}

void TestSensorParameters::readReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("note");

    // The client takes a read reply only when its byte count is the 12 bytes asked for.
    const QString notTheReply = QStringLiteral(
            "The device at 127.0.0.11 did not answer properly: The device's answer did not belong to the request.");
    QTest::newRow("twelve register bytes")
            << modbusFrame(QByteArray::fromHex("030c 7f00000b ff000000 7f000001")) << true << QString();
    QTest::newRow("more than twelve") << modbusFrame(QByteArray::fromHex("030e 7f00000b ff000000 7f000001 abcd"))
                                      << false << notTheReply;
    QTest::newRow("no register bytes") << modbusFrame(QByteArray::fromHex("0300")) << false << notTheReply;
    QTest::newRow("eleven register bytes")
            << modbusFrame(QByteArray::fromHex("030b 7f00000b ff000000 7f0000")) << false << notTheReply;
    // However the client counts these, they are no complete block.
    QTest::newRow("count promises more than sent")
            << modbusFrame(QByteArray::fromHex("030c 7f00000b ff")) << false << "*";
    QTest::newRow("header only") << modbusFrame(QByteArray::fromHex("03")) << false << "*";
    // The client's own "ModBus Error occurred" box is not shown on top of the note.
    QTest::newRow("exception") << modbusFrame(QByteArray::fromHex("8302")) << false
                               << "The device refused the request: illegal data address (02), it has no IP "
                                  "parameters at this register address.";
}

void TestSensorParameters::readReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, read);
    QFETCH(QString, note);
    requireRoot();

    CannedPeer peer(QHostAddress(cannedAddress), reply);
    QVERIFY(peer.listen());
    FakeController controller;
    Sensor sensor(mac, &controller);
    neighbourTableHolds(sensor, mac);
    QVERIFY(sensor.setIpParameters(cannedAddress, "255.255.255.0", "127.0.0.1"));

    QCOMPARE(sensor.getConfigFromSensor(true), read);
    const QStringList shown =
            read ? QStringList {"127.0.0.11", "255.0.0.0", "127.0.0.1"} : QStringList {cannedAddress, "", ""};
    QCOMPARE(fields(sensor), shown);
    if (note == "*")
        QVERIFY(readNote(sensor).startsWith("Subnet mask and gateway not read: "));
    else
        QCOMPARE(readNote(sensor), note.isEmpty() ? note : "Subnet mask and gateway not read: " + note);
    QCOMPARE(sensor.getIp(), cannedAddress);
    QCOMPARE(controller.events, QStringList());
    QCOMPARE(peer.connections(), 1);
    QTRY_VERIFY(peer.allClosed());
}

// A device that accepts the connection and closes it before its reply is
// complete is told as that, not as a device that never answered.
void TestSensorParameters::readClosedByDevice_data()
{
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("closed mid-reply") << modbusFrame(QByteArray::fromHex("030c 7f00000b ff000000 7f000001")).left(12);
    QTest::newRow("closed without a reply") << QByteArray();
}

void TestSensorParameters::readClosedByDevice()
{
    QFETCH(QByteArray, reply);
    requireRoot();

    CannedPeer peer(QHostAddress(cannedAddress), reply, true);
    QVERIFY(peer.listen());
    Sensor sensor(mac, nullptr);
    neighbourTableHolds(sensor, mac);
    QVERIFY(sensor.setIpParameters(cannedAddress, "255.255.255.0", ""));

    QVERIFY(!sensor.getConfigFromSensor(true));
    QCOMPARE(sensor.readProblemText(),
             QStringLiteral("The device at %1 did not answer properly: The device closed the connection before its "
                            "reply was complete.")
                     .arg(cannedAddress));
    QCOMPARE(peer.connections(), 1);
}

void TestSensorParameters::writeSendsBlockBytes()
{
    requireRoot();
    ModbusServerProcess server(serverAddress, serverBlock);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    Sensor sensor(mac, nullptr);
    neighbourTableHolds(sensor, mac);
    QVERIFY(sensor.setIpParameters(serverAddress, "255.0.0.0", "127.0.0.1"));

    QVERIFY(sensor.setConfigToSensor("192.168.1.20", "255.255.255.0", "192.168.1.1"));
    QCOMPARE(server.recordedRequests(),
             QList<QByteArray> {QByteArray::fromHex("000000000013ff10fa1000060c c0a80114 ffffff00 c0a80101")});
    // The new parameters wait for the device's reboot.
    QCOMPARE(sensor.getIp(), serverAddress);

    // The server holds the block now; read it back into the fields only.
    QVERIFY(sensor.getConfigFromSensor(false));
    QCOMPARE(fields(sensor), (QStringList {"192.168.1.20", "255.255.255.0", "192.168.1.1"}));
}

// The restore request comes before the message, so that the PC's temporary
// address is gone while the technician reads the outcome.
void TestSensorParameters::writeEndings_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QStringList>("events");

    const QString success = QStringLiteral("message 2 %1 [hidden, no cursor]").arg(succeeded);
    const QString failure = QStringLiteral("message 0 %1%2 [hidden, no cursor]").arg(failed, refused.arg(deadAddress));
    const QString changed = QStringLiteral("changed %1").arg(mac);
    QTest::newRow("success, automatic") << true << true << QStringList {"restore", success, changed};
    QTest::newRow("success, manual") << true << false << QStringList {success, changed};
    QTest::newRow("failure, automatic") << false << true << QStringList {"restore", failure};
    QTest::newRow("failure, manual") << false << false << QStringList {failure};
}

void TestSensorParameters::writeEndings()
{
    QFETCH(bool, reachable);
    QFETCH(bool, automatic);
    QFETCH(QStringList, events);
    requireRoot();

    ModbusServerProcess server(serverAddress, serverBlock);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    FakeController controller;
    Sensor sensor(mac, &controller);
    neighbourTableHolds(sensor, mac);
    QVERIFY(sensor.setIpParameters(reachable ? serverAddress : deadAddress, "255.0.0.0", ""));
    setAutoConfiguration(&sensor, automatic);
    windowOf(sensor).show();
    // As after Apply: the wait cursor shows until the write has ended.
    windowOf(sensor).setBusy(true);

    QCOMPARE(sensor.setConfigToSensor("192.168.1.20", "255.255.255.0", "0.0.0.0"), reachable);
    QCOMPARE(controller.events, events);
    QVERIFY(!windowOf(sensor).isVisible());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(sensor.getIp(), reachable ? serverAddress : deadAddress);
}

void TestSensorParameters::writeWithoutAddressMakesNoAttempt()
{
    Sensor sensor(mac, nullptr);
    QSignalSpy messages(&sensor, &Sensor::sigMessageToUpperLayer);
    QSignalSpy restores(&sensor, &Sensor::sigSensorRequestNetworkRestore);
    LogCapture log;
    QVERIFY(!sensor.setConfigToSensor("192.168.1.20", "255.255.255.0", "0.0.0.0"));
    QCOMPARE(log.linesStartingWith("[MODBUSTCP]").size(), 0);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0), (QVariantList {0, failed + "The device's address is not known."}));
    // Without a controller there is nobody to restore anything.
    QCOMPARE(restores.count(), 0);
}

// Refused input never reaches the device: not even a connection is made.
void TestSensorParameters::writeRefusedTripleWritesNothing()
{
    Sensor sensor(mac, nullptr);
    QVERIFY(sensor.setIpParameters(deadAddress, "255.0.0.0", ""));
    QSignalSpy messages(&sensor, &Sensor::sigMessageToUpperLayer);

    LogCapture log;
    QVERIFY(!sensor.setConfigToSensor("192.168.0.l", "255.255.255.0", "0.0.0.0"));
    QCOMPARE(log.linesStartingWith("[MODBUSTCP]"), QStringList());
    QCOMPARE(QDir::current().entryList(QDir::Files), QStringList());
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(1).toString(),
             failed +
                     "The IP address \"192.168.0.l\" is not an IPv4 address. Enter four numbers from 0 to 255 "
                     "separated by dots, such as 192.168.0.10.");
}

// One message per failure, with the meaning of the device's exception code;
// nothing is recorded as changed.
void TestSensorParameters::writeRefusedByDevice_data()
{
    QTest::addColumn<QByteArray>("exception");
    QTest::addColumn<QString>("meaning");

    QTest::newRow("01") << QByteArray::fromHex("9001") << "illegal function (01)";
    QTest::newRow("02") << QByteArray::fromHex("9002") << "illegal data address (02)";
    QTest::newRow("03") << QByteArray::fromHex("9003") << "illegal data value (03)";
    QTest::newRow("04") << QByteArray::fromHex("9004") << "device failure (04)";
    QTest::newRow("06") << QByteArray::fromHex("9006") << "device busy (06)";
    QTest::newRow("0B") << QByteArray::fromHex("900b") << "Modbus exception 11";
}

void TestSensorParameters::writeRefusedByDevice()
{
    QFETCH(QByteArray, exception);
    QFETCH(QString, meaning);
    requireRoot();
    CannedPeer peer(QHostAddress(cannedAddress), modbusFrame(exception));
    QVERIFY(peer.listen());
    FakeController controller;
    Sensor sensor(mac, &controller);
    neighbourTableHolds(sensor, mac);
    QVERIFY(sensor.setIpParameters(cannedAddress, "255.0.0.0", ""));
    setAutoConfiguration(&sensor, false);

    QVERIFY(!sensor.setConfigToSensor("192.168.1.20", "255.255.255.0", "0.0.0.0"));
    QCOMPARE(controller.events.size(), 1);
    QVERIFY2(controller.events.constFirst().startsWith(
                     QStringLiteral("message 0 %1The device refused the request: %2").arg(failed, meaning)),
             qPrintable(controller.events.constFirst()));
    // Nothing was read, so nothing is recorded; no backup is made.
    QCOMPARE(QDir::current().entryList(QDir::Files), QStringList());
    QTRY_VERIFY(peer.allClosed());
}

// The whole write request reached the device, but no checked reply came back:
// the device may have taken the parameters, so the outcome is told as unknown,
// with its reason, and not as "check the cable". The device log keeps only what
// is known to be the device's: it is not rotated.
void TestSensorParameters::writeDeliveredWithoutReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("closeAfterReply");
    QTest::addColumn<QString>("reason");

    const QByteArray halfReply = modbusFrame(QByteArray::fromHex("10fa100006")).left(7);
    const QString late = QStringLiteral("The device did not answer within 5 seconds");
    QTest::newRow("no reply") << QByteArray() << false << late;
    QTest::newRow("reply cut off") << halfReply << false << late;
    QTest::newRow("closed mid-reply") << halfReply << true
                                      << QStringLiteral(
                                                 "The device closed the connection before its reply was complete");
    QTest::newRow("not a reply") << QByteArray("HTTP/1.0 400 Bad Request\r\n\r\n") << false
                                 << QStringLiteral("The device's answer was not a Modbus reply");
}

void TestSensorParameters::writeDeliveredWithoutReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, closeAfterReply);
    QFETCH(QString, reason);
    requireRoot();
    CannedPeer peer(QHostAddress(cannedAddress), reply, closeAfterReply);
    QVERIFY(peer.listen());
    FakeController controller;
    Sensor sensor(mac, &controller);
    neighbourTableHolds(sensor, mac);
    QVERIFY(sensor.setIpParameters(cannedAddress, "255.0.0.0", ""));
    setAutoConfiguration(&sensor, false);
    const QByteArray earlierRecord = storedRecord(mac + " 192.168.1.5 255.255.255.0 0.0.0.0 \r\n");
    QVERIFY(writeFile(logName, earlierRecord));

    QVERIFY(!sensor.setConfigToSensor("192.168.1.20", "255.255.255.0", "0.0.0.0"));
    QCOMPARE(peer.requests(),
             QList<QByteArray> {QByteArray::fromHex("000000000013ff10fa1000060c c0a80114 ffffff00 00000000")});
    const QString unknown = QStringLiteral("The device at %1 did not confirm the new parameters (%2): it may have "
                                           "taken them. Reboot it while Miralto scans and check the address it "
                                           "announces.")
                                    .arg(cannedAddress, reason);
    QCOMPARE(controller.events, QStringList {"message 1 " + unknown + " [hidden, no cursor]"});
    QCOMPARE(controller.writeEnds,
             QStringList {QStringLiteral("%1 192.168.1.20 255.255.255.0 0.0.0.0 [%2]").arg(mac, unknown)});
    QCOMPARE(QDir::current().entryList(QDir::Files), QStringList {logName});
    QCOMPARE(fileContent(logName), earlierRecord);
    QTRY_VERIFY(peer.allClosed());
}

// Two devices at one address: the PC's neighbour table names the one that
// answered. Another MAC, or none at all, writes nothing and records nothing.
void TestSensorParameters::writeToOtherDeviceWritesNothing_data()
{
    QTest::addColumn<QString>("neighbour");
    QTest::addColumn<QString>("reason");

    QTest::newRow("other device") << "00:11:22:aa:bb:dd"
                                  << "The address 127.0.0.10 is answered by the device 00:11:22:aa:bb:dd, not by the "
                                     "selected device 00:11:22:aa:bb:cc";
    QTest::newRow("no neighbour entry") << QString() << "could not confirm";
}

void TestSensorParameters::writeToOtherDeviceWritesNothing()
{
    QFETCH(QString, neighbour);
    QFETCH(QString, reason);
    requireRoot();

    ModbusServerProcess server(serverAddress, serverBlock);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    FakeController controller;
    Sensor sensor(mac, &controller);
    neighbourTableHolds(sensor, mac);
    QVERIFY(sensor.setIpParameters(serverAddress, "255.255.255.0", ""));
    QVERIFY(sensor.getConfigFromSensor(true));
    sensor.logCurrentConfig();
    const QByteArray record = fileContent(logName);

    neighbourTableHolds(sensor, neighbour);
    QVERIFY(!sensor.setConfigToSensor("192.168.1.20", "255.255.255.0", "0.0.0.0"));
    QCOMPARE(server.recordedRequests().size(), 1);
    QCOMPARE(controller.events.size(), 2);
    QVERIFY2(controller.events.at(1).contains(reason), qPrintable(controller.events.at(1)));
    QVERIFY(!controller.events.join(' ').contains("changed"));
    QCOMPARE(fileContent(logName), record);
    QVERIFY(!QFile::exists(backupName));
}

// The advice names what the technician has at hand: the window's CLEAR, or
// in miralto-cli, which has none, the command run again.
void TestSensorParameters::writeToSharedAddressTouchesNothing_data()
{
    QTest::addColumn<bool>("commandLine");
    QTest::addColumn<QString>("advice");
    QTest::addColumn<QString>("notAdvised");

    QTest::newRow("window") << false << "(then CLEAR the list and scan again)"
                            << "run the command again";
    QTest::newRow("command line") << true << "Power one device at a time and run the command again"
                                  << "CLEAR";
}

void TestSensorParameters::writeToSharedAddressTouchesNothing()
{
    QFETCH(bool, commandLine);
    QFETCH(QString, advice);
    QFETCH(QString, notAdvised);

    FakeController controller;
    Sensor sensor(mac, &controller);
    QVERIFY(sensor.setIpParameters(deadAddress, "255.255.255.0", ""));
    sensor.setAddressSharedWith("1");
    sensor.setOnCommandLine(commandLine);
    LogCapture log;

    QVERIFY(!sensor.getConfigFromSensor(true));
    QVERIFY(!sensor.setConfigToSensor("192.168.1.20", "255.255.255.0", "0.0.0.0"));
    QCOMPARE(log.linesStartingWith("[MODBUSTCP]"), QStringList());
    QCOMPARE(controller.events.size(), 3);
    for (const QString &event : {controller.events.at(0), controller.events.at(2)})
        QVERIFY2(event.contains("(entry 1) announced the same address 127.0.0.19") &&
                         event.contains("Power one device at a time") && event.contains(advice) &&
                         !event.contains(notAdvised),
                 qPrintable(event));
}

// A folder where no record can be kept is told once, before anything changes.
void TestSensorParameters::readOrWriteInReadOnlyFolder_data()
{
    QTest::addColumn<bool>("write");
    QTest::newRow("write") << true;
    QTest::newRow("read") << false;
}

// Where the device's records cannot be kept, neither a read nor a write
// contacts the device, and the technician hears why.
void TestSensorParameters::readOrWriteInReadOnlyFolder()
{
    QFETCH(bool, write);
    if (runningAsRoot())
        QSKIP("root may write to any folder");
    FakeController controller;
    Sensor sensor(mac, &controller);
    QVERIFY(sensor.setIpParameters(deadAddress, "255.255.255.0", ""));
    QVERIFY(QFile::setPermissions(workingFolderPath(), QFile::ReadOwner | QFile::ExeOwner));
    LogCapture log;
    const bool done = write ? sensor.setConfigToSensor("192.168.1.20", "255.255.255.0", "0.0.0.0")
                            : sensor.getConfigFromSensor(true);
    QVERIFY(QFile::setPermissions(workingFolderPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(!done);
    QCOMPARE(log.linesStartingWith("[MODBUSTCP]"), QStringList());
    const QString told = write ? controller.events.value(1) : sensor.readProblemText();
    QVERIFY2(told.contains("cannot be written"), qPrintable(told));
}

// Cancel ends the waiting at once; the restore still follows, and the device
// is left alone.
void TestSensorParameters::cancelledWriteStillRestores()
{
    requireRoot();
    ModbusServerProcess server(serverAddress, serverBlock);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    FakeController controller;
    Sensor sensor(mac, &controller);
    // The lookup holds the work until the test lets it go, long after the cancel.
    auto release = std::make_shared<QSemaphore>();
    sensor.setNeighbourLookup([release](const QString &, const QString &) {
        release->acquire();
        return mac;
    });
    QVERIFY(sensor.setIpParameters(serverAddress, "255.255.255.0", ""));
    // As the window waits: behind a progress dialog with Cancel.
    sensor.setWaiting(waitWithProgressDialog);
    QTimer canceller;
    connect(&canceller, &QTimer::timeout, [&canceller] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *progress = qobject_cast<QProgressDialog *>(window);
            if (progress && progress->isVisible()) {
                canceller.stop();
                QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
            }
        }
    });
    canceller.start(10);
    const bool written = sensor.setConfigToSensor("192.168.1.20", "255.255.255.0", "0.0.0.0");
    release->release();
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(!written);
    QVERIFY(!canceller.isActive());
    QCOMPARE(controller.events,
             (QStringList {"restore",
                           QStringLiteral("message 0 %1Cancelled: nothing was written to the device. "
                                          "[hidden, no cursor]")
                                   .arg(failed)}));
    // The work saw the cancel and ended without writing.
    QCOMPARE(server.recordedRequests(), QList<QByteArray>());
}

void TestSensorParameters::logFilesAcrossTwoReconfigurations()
{
    requireRoot();
    ModbusServerProcess server(serverAddress, serverBlock);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    Sensor sensor(mac, nullptr);
    neighbourTableHolds(sensor, mac);
    QVERIFY(sensor.setIpParameters(serverAddress, "255.255.255.0", ""));
    QVERIFY(sensor.getConfigFromSensor(true));
    const QByteArray current = storedRecord(mac + " 127.0.0.10 255.0.0.0 127.0.0.1");

    QVERIFY(sensor.setConfigToSensor("192.168.1.20", "255.255.255.0", "192.168.1.1"));
    QCOMPARE(fileContent(backupName), current);
    QCOMPARE(fileContent(logName), storedRecord(mac + " 192.168.1.20 255.255.255.0 192.168.1.1"));

    // The device still runs on its current parameters, which the second write
    // records again before the new ones replace them.
    QVERIFY(sensor.setConfigToSensor("10.1.2.3", "255.0.0.0", "0.0.0.0"));
    QCOMPARE(fileContent(backupName), current);
    QCOMPARE(fileContent(logName), storedRecord(mac + " 10.1.2.3 255.0.0.0 0.0.0.0"));
    QCOMPARE(QDir::current().entryList(QDir::Files), (QStringList {backupName, logName}));
}

QTEST_MAIN(TestSensorParameters)
#include "tst_sensorparameters.moc"
