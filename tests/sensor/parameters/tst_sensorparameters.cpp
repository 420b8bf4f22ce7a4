// Reading and writing a device's IP parameter block over Modbus TCP, against
// the libmodbus test server and a peer with canned (wrong) replies, all on
// loopback addresses.
#include "cannedpeer.h"
#include "fakecontroller.h"
#include "logcapture.h"
#include "modbusserverprocess.h"
#include "sensor.h"
#include "sensortesthelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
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
const QString failed = QStringLiteral("Reconfiguration failed");
const QString modbusError = QStringLiteral("ModBus Error occurred ");

QByteArray modbusFrame(const QByteArray &payload)
{
    // MBAP header with the length of unit id + payload, then unit id 255.
    QByteArray frame = QByteArray::fromHex("00000000");
    const int length = 1 + payload.size();
    frame.append(char(length >> 8)).append(char(length & 0xff)).append(char(0xff));
    return frame + payload;
}

void setAutoConfiguration(Sensor *sensor, bool on)
{
    sensor->findChild<QCheckBox *>(QStringLiteral("checkBox_autoconfig"))->setChecked(on);
}

} // namespace

class TestSensorParameters : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readBlock_data();
    void readBlock();
    void readWithoutAddressMakesNoAttempt();
    void readFromUnreachableDevice();
    void readReply_data();
    void readReply();

    void writeSendsBlockBytes();
    void writeEndings_data();
    void writeEndings();
    void writeToUnreachableDeviceTriesFiveTimes();
    void writeWithoutAddressMakesNoAttempt();
    void writeRefusedTripleWritesNothing();
    void writeRefusedByDevice();
    void logFilesAcrossTwoReconfigurations();

private:
    void requireRoot();

    std::unique_ptr<ScopedWorkingFolder> workingFolder;
};

void TestSensorParameters::init()
{
    workingFolder = std::make_unique<ScopedWorkingFolder>();
    QVERIFY(workingFolder->isValid());
}

void TestSensorParameters::cleanup()
{
    workingFolder.reset();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TestSensorParameters::requireRoot()
{
    if (!runningAsRoot())
        QSKIP("Modbus peers listen on port 502, which needs root");
}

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
    QVERIFY(sensor.setIpParameters(serverAddress, "255.255.255.0", ""));

    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("[SENSOR] Current IP address: \"%1\"").arg(currentIp)));
    QVERIFY(sensor.getConfigFromSensor(update));
    QCOMPARE(fields(sensor), shown);
    QCOMPARE(sensor.getIp(), currentIp);
    QCOMPARE(server.recordedRequests(), QList<QByteArray> {QByteArray::fromHex("000000000006ff03fa100006")});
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
    QCOMPARE(fields(sensor), (QStringList {deadAddress, "255.255.255.0", "127.0.0.1"}));
    QCOMPARE(controller.events, QStringList());
}

void TestSensorParameters::readReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QStringList>("events");

    const QStringList none;
    QTest::newRow("twelve register bytes")
            << modbusFrame(QByteArray::fromHex("030c 7f00000b ff000000 7f000001")) << true << none;
    QTest::newRow("more than twelve") << modbusFrame(QByteArray::fromHex("030e 7f00000b ff000000 7f000001 abcd"))
                                      << true << none;
    QTest::newRow("no register bytes") << modbusFrame(QByteArray::fromHex("0300")) << false << none;
    QTest::newRow("eleven register bytes")
            << modbusFrame(QByteArray::fromHex("030b 7f00000b ff000000 7f0000")) << false << none;
    QTest::newRow("count promises more than sent")
            << modbusFrame(QByteArray::fromHex("030c 7f00000b ff")) << false << none;
    QTest::newRow("exception") << modbusFrame(QByteArray::fromHex("8302")) << false
                               << QStringList {QStringLiteral("message 0 %1 [hidden, no cursor]").arg(modbusError)};
    QTest::newRow("header only") << modbusFrame(QByteArray::fromHex("03")) << false
                                 << QStringList {QStringLiteral("message 0 %1 [hidden, no cursor]").arg(modbusError)};
}

void TestSensorParameters::readReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, read);
    QFETCH(QStringList, events);
    requireRoot();

    CannedPeer peer(QHostAddress(cannedAddress), reply);
    QVERIFY(peer.listen());
    FakeController controller;
    Sensor sensor(mac, &controller);
    QVERIFY(sensor.setIpParameters(cannedAddress, "255.255.255.0", "127.0.0.1"));

    QCOMPARE(sensor.getConfigFromSensor(true), read);
    const QStringList shown = read ? QStringList {"127.0.0.11", "255.0.0.0", "127.0.0.1"}
                                   : QStringList {cannedAddress, "255.255.255.0", "127.0.0.1"};
    QCOMPARE(fields(sensor), shown);
    QCOMPARE(sensor.getIp(), cannedAddress);
    QCOMPARE(controller.events, events);
    QCOMPARE(peer.connections(), 1);
    QTRY_VERIFY(peer.allClosed());
}

void TestSensorParameters::writeSendsBlockBytes()
{
    requireRoot();
    ModbusServerProcess server(serverAddress, serverBlock);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    Sensor sensor(mac, nullptr);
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

void TestSensorParameters::writeEndings_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QStringList>("events");

    const QString success = QStringLiteral("message 2 %1 [hidden, no cursor]").arg(succeeded);
    const QString failure = QStringLiteral("message 0 %1 [hidden, no cursor]").arg(failed);
    const QString changed = QStringLiteral("changed %1").arg(mac);
    QTest::newRow("success, automatic") << true << true << QStringList {success, changed, "restore"};
    QTest::newRow("success, manual") << true << false << QStringList {success, changed};
    QTest::newRow("failure, automatic") << false << true << QStringList {failure, "restore"};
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
    QVERIFY(sensor.setIpParameters(reachable ? serverAddress : deadAddress, "255.0.0.0", ""));
    setAutoConfiguration(&sensor, automatic);
    sensor.show();
    QApplication::setOverrideCursor(Qt::WaitCursor);

    QCOMPARE(sensor.setConfigToSensor("192.168.1.20", "255.255.255.0", ""), reachable);
    QCOMPARE(controller.events, events);
    QVERIFY(!sensor.isVisible());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(sensor.getIp(), reachable ? serverAddress : deadAddress);
}

void TestSensorParameters::writeToUnreachableDeviceTriesFiveTimes()
{
    FakeController controller;
    Sensor sensor(mac, &controller);
    QVERIFY(sensor.setIpParameters(deadAddress, "255.255.255.0", ""));
    LogCapture log;
    QVERIFY(!sensor.setConfigToSensor("192.168.1.20", "255.255.255.0", ""));
    QCOMPARE(log.linesStartingWith("[MODBUSTCP] Open").size(), 5);
    QCOMPARE(controller.events,
             (QStringList {QStringLiteral("message 0 %1 [hidden, no cursor]").arg(failed), "restore"}));
    QCOMPARE(QDir::current().entryList(QDir::Files), QStringList());
}

void TestSensorParameters::writeWithoutAddressMakesNoAttempt()
{
    Sensor sensor(mac, nullptr);
    QSignalSpy messages(&sensor, &Sensor::sigMessageToUpperLayer);
    QSignalSpy restores(&sensor, &Sensor::sigSensorRequestNetworkRestore);
    LogCapture log;
    QVERIFY(!sensor.setConfigToSensor("192.168.1.20", "255.255.255.0", ""));
    QCOMPARE(log.linesStartingWith("[MODBUSTCP]").size(), 0);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0), (QVariantList {0, failed}));
    // Without a controller there is nobody to restore anything.
    QCOMPARE(restores.count(), 0);
}

void TestSensorParameters::writeRefusedTripleWritesNothing()
{
    requireRoot();
    ModbusServerProcess server(serverAddress, serverBlock);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    Sensor sensor(mac, nullptr);
    QVERIFY(sensor.setIpParameters(serverAddress, "255.0.0.0", ""));
    QSignalSpy messages(&sensor, &Sensor::sigMessageToUpperLayer);

    LogCapture log;
    QVERIFY(!sensor.setConfigToSensor("192.168.1", "255.255.255.0", ""));
    QCOMPARE(log.linesStartingWith("[MODBUSTCP] Open").size(), 1);
    QCOMPARE(log.linesStartingWith("[MODBUSTCP] Close").size(), 1);
    QCOMPARE(server.recordedRequests(), QList<QByteArray>());
    QCOMPARE(QDir::current().entryList(QDir::Files), QStringList());
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0), (QVariantList {0, failed}));
}

void TestSensorParameters::writeRefusedByDevice()
{
    requireRoot();
    CannedPeer peer(QHostAddress(cannedAddress), modbusFrame(QByteArray::fromHex("9004")));
    QVERIFY(peer.listen());
    FakeController controller;
    Sensor sensor(mac, &controller);
    QVERIFY(sensor.setIpParameters(cannedAddress, "255.0.0.0", ""));
    setAutoConfiguration(&sensor, false);

    QVERIFY(!sensor.setConfigToSensor("192.168.1.20", "255.255.255.0", ""));
    QCOMPARE(controller.events,
             (QStringList {QStringLiteral("message 0 %1 [hidden, no cursor]").arg(modbusError),
                           QStringLiteral("message 0 %1 [hidden, no cursor]").arg(failed)}));
    // The record written just before the write stays; no backup is made.
    QCOMPARE(fileContent(logName), storedRecord(mac + " 127.0.0.11 255.0.0.0 0.0.0.0"));
    QVERIFY(!QFile::exists(backupName));
    QTRY_VERIFY(peer.allClosed());
}

void TestSensorParameters::logFilesAcrossTwoReconfigurations()
{
    requireRoot();
    ModbusServerProcess server(serverAddress, serverBlock);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    Sensor sensor(mac, nullptr);
    QVERIFY(sensor.setIpParameters(serverAddress, "255.0.0.0", ""));
    const QByteArray current = storedRecord(mac + " 127.0.0.10 255.0.0.0 0.0.0.0");

    QVERIFY(sensor.setConfigToSensor("192.168.1.20", "255.255.255.0", "192.168.1.1"));
    QCOMPARE(fileContent(backupName), current);
    QCOMPARE(fileContent(logName), storedRecord(mac + " 192.168.1.20 255.255.255.0 192.168.1.1"));

    // The device still runs on its current parameters, which the second write
    // records again before the new ones replace them.
    QVERIFY(sensor.setConfigToSensor("10.1.2.3", "255.0.0.0", ""));
    QCOMPARE(fileContent(backupName), current);
    QCOMPARE(fileContent(logName), storedRecord(mac + " 10.1.2.3 255.0.0.0 0.0.0.0"));
    QCOMPARE(QDir::current().entryList(QDir::Files), (QStringList {backupName, logName}));
}

QTEST_MAIN(TestSensorParameters)
#include "tst_sensorparameters.moc"
