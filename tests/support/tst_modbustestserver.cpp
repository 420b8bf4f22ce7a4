/*
 * Drives the server process that stands in as Modbus peer, using the Modbustcp client and, for an
 * idle connection, a bare socket. Each test starts a ModbusServerProcess of its own. They share
 * one address and port, so a server has to be gone before the next test starts another. Without
 * root, initTestCase() skips and QtTest runs none of the tests.
 */
#include "modbusserverprocess.h"
#include "modbustcp.h"

#include <QTcpSocket>
#include <QtTest>

#include <unistd.h>

namespace {
// This test's own loopback address (port 502).
const QString serverAddress = QStringLiteral("127.0.0.8");
} // namespace

// The libmodbus test server that other tests rely on as their independent peer.
class TestModbusTestServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void servesTheGivenBlockAndRecordsRequests();
    void servesConnectionsOneAfterAnother();
    void stopsWhileAClientIsConnected();
    void startFailsWhenTheAddressIsTaken();
};

void TestModbusTestServer::initTestCase()
{
    if (geteuid() != 0)
        QSKIP("The server listens on port 502, which needs root");
}

void TestModbusTestServer::servesTheGivenBlockAndRecordsRequests()
{
    const QByteArray block = QByteArray::fromHex("c0a80114ffffff00c0a80101");
    ModbusServerProcess server(serverAddress, block);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    Modbustcp modbus;

    QVERIFY(modbus.open(serverAddress, 0, 255, 3000));
    QByteArray destination;
    QVERIFY(modbus.readRegisters(0xFA10, 6, &destination));
    // 0xFA14 is the fifth register of the block, which already holds c0a8, so this write changes
    // no value.
    QVERIFY(modbus.writeRegisters(0xFA14, 1, QByteArray::fromHex("c0a8")));
    modbus.close();

    // The client hands the byte count back as well: 0x0c is 12, six registers of two bytes each.
    QCOMPARE(destination, QByteArray::fromHex("0c") + block);
    // Transaction numbers run 0, 1 on this connection. The write's length 9 covers unit, function,
    // address (2), quantity (2), byte count and two data bytes.
    QCOMPARE(server.recordedRequests(),
             QList<QByteArray>({QByteArray::fromHex("000000000006ff03fa100006"),
                                QByteArray::fromHex("000100000009ff10fa14000102c0a8")}));
}

void TestModbusTestServer::servesConnectionsOneAfterAnother()
{
    ModbusServerProcess server(serverAddress);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    Modbustcp modbus;

    for (int connection = 0; connection < 3; ++connection) {
        QVERIFY(modbus.open(serverAddress, 0, 255, 3000));
        QByteArray destination;
        QVERIFY(modbus.readRegisters(0xFA10, 6, &destination));
        QCOMPARE(destination, QByteArray::fromHex("0cc0a8000affffff00c0a80002"));
        modbus.close();
    }
    QCOMPARE(server.recordedRequests().size(), 3);
}

void TestModbusTestServer::stopsWhileAClientIsConnected()
{
    ModbusServerProcess server(serverAddress);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    QTcpSocket idleClient;
    idleClient.connectToHost(QHostAddress(serverAddress), Modbustcp::port);
    QVERIFY(idleClient.waitForConnected(3000));

    // The server waits inside libmodbus for a request, which restarts its wait
    // after a signal: SIGTERM must still end it, by itself and with status 0.
    QVERIFY(server.stop());
}

void TestModbusTestServer::startFailsWhenTheAddressIsTaken()
{
    ModbusServerProcess first(serverAddress);
    QVERIFY2(first.start(), qPrintable(first.errorText()));
    // The first server must stay alive here, since it is what occupies the address.
    ModbusServerProcess second(serverAddress);

    QVERIFY(!second.start());
    QVERIFY(second.errorText().contains(serverAddress));
}

QTEST_MAIN(TestModbusTestServer)
#include "tst_modbustestserver.moc"
