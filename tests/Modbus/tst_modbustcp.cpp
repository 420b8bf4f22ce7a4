#include "logcapture.h"
#include "messagereceiver.h"
#include "modbusserverprocess.h"
#include "modbustcp.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <array>
#include <chrono>
#include <memory>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// This test's own loopback addresses (Modbus always uses port 502).
const QString rawPeerAddress = QStringLiteral("127.0.0.2");
const QString libmodbusAddress = QStringLiteral("127.0.0.3");
const QString busyAddress = QStringLiteral("127.0.0.5");
const QString silentAddress = QStringLiteral("127.0.0.6");

constexpr quint8 modbusProtocol = 0;
constexpr quint8 anyUnit = 255;
constexpr quint16 ipBlockStart = 0xFA10;
constexpr quint16 ipBlockRegisters = 6;
constexpr int openTimeoutMs = 3000;
constexpr int peerTimeoutMs = 3000;
constexpr int readRequestSize = 12;

const QByteArray factoryBlock = QByteArray::fromHex("c0a8000affffff00c0a80002");
const MessageReceiver::Message modbusError(0, QStringLiteral("ModBus Error occurred "));

bool runningAsRoot()
{
    return geteuid() == 0;
}

// What the raw peer does once it has queued its reply.
enum PeerAction { KeepOpen, CloseAtOnce, ResetAtOnce };

// A listener at ADDRESS:502 whose accept queue holds a single connection: once a
// first connection waits in it, the system drops further SYNs the way a busy
// device does, and the client's system sends them again after its retransmission
// timeout (1 s for the first).
class BusyListener
{
public:
    explicit BusyListener(const QString &address)
        : listener(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in local {};
        local.sin_family = AF_INET;
        local.sin_port = htons(Modbustcp::port);
        local.sin_addr.s_addr = htonl(QHostAddress(address).toIPv4Address());
        const int reuse = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's own contract
        const auto *localAddress = reinterpret_cast<const sockaddr *>(&local);
        listening = bind(listener, localAddress, sizeof local) == 0 && ::listen(listener, 0) == 0;
        if (listening) {
            filler.connectToHost(QHostAddress(address), Modbustcp::port);
            listening = filler.waitForConnected(openTimeoutMs);
        }
    }
    ~BusyListener()
    {
        if (freeing.joinable())
            freeing.join();
        ::close(listener);
    }
    BusyListener(const BusyListener &) = delete;
    BusyListener &operator=(const BusyListener &) = delete;

    bool isListening() const { return listening; }
    // The device gets round to accepting after a while: that empties the queue.
    void acceptAfter(int delayMs)
    {
        freeing = std::thread([this, delayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            ::close(accept(listener, nullptr, nullptr));
        });
    }

private:
    int listener;
    bool listening = false;
    QTcpSocket filler;
    std::thread freeing;
};
} // namespace

class TestModbustcp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void exchange_data();
    void exchange();
    void nullDestinationIsNotWrittenTo();
    void twoReadsAppendToOneDestination();
    void transactionIdsAdvanceAndRestart();
    void transactionIdWraps();
    void lateAnswerIsTakenForTheNextRequest();
    void requestBeforeOpenFailsQuietly();
    void openWhereNothingListensFails();

    void libmodbusServerServesTheBlock();
    void libmodbusServerTakesTheWrittenBlock();
    void libmodbusServerAnswersOutsideTheBlockWithAnException();

    void shortOpenConnectsToABusyDeviceInOneAttempt();
    void shortOpenGivesUpOnADeviceThatNeverAccepts();
    void zeroWaitCountsAConnectionInProgressAsFailed();

private:
    // Opens modbus to the raw peer and returns the peer's end of the connection.
    QTcpSocket *openToRawPeer(Modbustcp *modbus);
    static void queueReply(QTcpSocket *peer, const QByteArray &reply);
    static QByteArray receiveAtPeer(QTcpSocket *peer, int size);
    void startLibmodbusServer(std::unique_ptr<ModbusServerProcess> *server);

    QTcpServer rawPeer;
    std::unique_ptr<MessageReceiver> receiver;
};

void TestModbustcp::initTestCase()
{
    if (!runningAsRoot())
        QSKIP("Modbus peers listen on port 502, which needs root");
    QVERIFY2(rawPeer.listen(QHostAddress(rawPeerAddress), Modbustcp::port), qPrintable(rawPeer.errorString()));
}

void TestModbustcp::init()
{
    receiver = std::make_unique<MessageReceiver>();
}

void TestModbustcp::cleanup()
{
    receiver.reset();
    // Connections left over by a failed test must not answer the next one.
    while (rawPeer.hasPendingConnections())
        delete rawPeer.nextPendingConnection();
    qDeleteAll(rawPeer.findChildren<QTcpSocket *>());
}

QTcpSocket *TestModbustcp::openToRawPeer(Modbustcp *modbus)
{
    if (!modbus->open(rawPeerAddress, modbusProtocol, anyUnit, openTimeoutMs))
        return nullptr;
    if (!rawPeer.hasPendingConnections() && !rawPeer.waitForNewConnection(peerTimeoutMs))
        return nullptr;
    return rawPeer.nextPendingConnection();
}

// The client blocks this thread while it waits, so the peer's answer goes out first
// and waits in the client's socket.
void TestModbustcp::queueReply(QTcpSocket *peer, const QByteArray &reply)
{
    peer->write(reply);
    while (peer->bytesToWrite() > 0 && peer->waitForBytesWritten(peerTimeoutMs)) { }
}

QByteArray TestModbustcp::receiveAtPeer(QTcpSocket *peer, int size)
{
    QByteArray received;
    while (received.size() < size && (peer->bytesAvailable() > 0 || peer->waitForReadyRead(peerTimeoutMs)))
        received += peer->read(size - received.size());
    return received;
}

void TestModbustcp::startLibmodbusServer(std::unique_ptr<ModbusServerProcess> *server)
{
    *server = std::make_unique<ModbusServerProcess>(libmodbusAddress);
    QVERIFY2((*server)->start(), qPrintable((*server)->errorText()));
}

void TestModbustcp::exchange_data()
{
    QTest::addColumn<quint8>("functionCode");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("peerAction");
    QTest::addColumn<bool>("expectedResult");
    QTest::addColumn<QByteArray>("expectedData");
    QTest::addColumn<QString>("expectedLog");

    const QString readOk = QStringLiteral("[MODBUSTCP] Read OK");
    const QString noResponse = QStringLiteral("[MODBUSTCP] Read: false Error: 0");
    const quint8 read = 3;
    const quint8 write = 16;

    QTest::newRow("read block") << read << QByteArray::fromHex("00000000000fff030c") + factoryBlock << int(KeepOpen)
                                << true << QByteArray::fromHex("0c") + factoryBlock << readOk;
    QTest::newRow("read exception 0x83 code 02")
            << read << QByteArray::fromHex("000000000003ff8302") << int(KeepOpen) << false << QByteArray::fromHex("02")
            << QStringLiteral("[MODBUSTCP] Read: false Error: 131");
    QTest::newRow("exactly 8 bytes") << read << QByteArray::fromHex("000000000002ff03") << int(KeepOpen) << false
                                     << QByteArray() << noResponse;
    QTest::newRow("ends early") << read << QByteArray::fromHex("0000000000") << int(KeepOpen) << false << QByteArray()
                                << noResponse;
    // One read takes at most the largest frame, 260 bytes; the rest is not looked at.
    const QByteArray oversized = QByteArray::fromHex("00000000012eff03ff") + QByteArray(291, '\x5a');
    QTest::newRow("oversized") << read << oversized << int(KeepOpen) << true << oversized.mid(8, 252) << readOk;
    // Only the function code is checked, so text whose eighth byte is a blank passes.
    QTest::newRow("garbage") << read << QByteArray("this is not modbus") << int(KeepOpen) << true
                             << QByteArray("not modbus") << readOk;
    QTest::newRow("garbage with the exception bit")
            << read << QByteArray(16, '\xff') << int(KeepOpen) << false << QByteArray(8, '\xff')
            << QStringLiteral("[MODBUSTCP] Read: false Error: 255");
    QTest::newRow("peer closes at once") << read << QByteArray() << int(CloseAtOnce) << false << QByteArray()
                                         << noResponse;
    QTest::newRow("peer resets at once") << read << QByteArray() << int(ResetAtOnce) << false << QByteArray()
                                         << noResponse;
    QTest::newRow("write echo") << write << QByteArray::fromHex("000000000006ff10fa100002") << int(KeepOpen) << true
                                << QByteArray() << readOk;
    QTest::newRow("write exception 0x90 code 04")
            << write << QByteArray::fromHex("000000000003ff9004") << int(KeepOpen) << false << QByteArray()
            << QStringLiteral("[MODBUSTCP] Read: false Error: 144");
    QTest::newRow("write answered by 8 bytes")
            << write << QByteArray::fromHex("000000000002ff10") << int(KeepOpen) << false << QByteArray() << noResponse;
}

void TestModbustcp::exchange()
{
    QFETCH(quint8, functionCode);
    QFETCH(QByteArray, reply);
    QFETCH(int, peerAction);
    QFETCH(bool, expectedResult);
    QFETCH(QByteArray, expectedData);
    QFETCH(QString, expectedLog);

    Modbustcp modbus(receiver.get());
    QTcpSocket *peer = openToRawPeer(&modbus);
    QVERIFY(peer);
    queueReply(peer, reply);
    if (peerAction == ResetAtOnce) {
        // Without lingering, a close sends RST instead of FIN.
        const linger abortive {1, 0};
        setsockopt(static_cast<int>(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    }
    if (peerAction != KeepOpen)
        peer->abort();
    LogCapture log;

    // The destination is appended to; its first byte must survive every case.
    QByteArray destination("\x55", 1);
    const bool result = functionCode == 3 ? modbus.readRegisters(ipBlockStart, ipBlockRegisters, &destination)
                                          : modbus.writeRegisters(ipBlockStart, 2, QByteArray::fromHex("c0a80007"));
    modbus.close();

    QCOMPARE(result, expectedResult);
    if (functionCode == 3)
        QCOMPARE(destination, QByteArray("\x55", 1) + expectedData);
    QCOMPARE(log.linesStartingWith("[MODBUSTCP]"), QStringList({expectedLog, "[MODBUSTCP] Close"}));
    QCOMPARE(receiver->messages,
             expectedResult ? QList<MessageReceiver::Message>() : QList<MessageReceiver::Message>({modbusError}));
    if (peerAction == KeepOpen) {
        const QByteArray expectedRequest = functionCode == 3
                ? QByteArray::fromHex("000000000006ff03fa100006")
                : QByteArray::fromHex("00000000000bff10fa10000204c0a80007");
        QCOMPARE(receiveAtPeer(peer, expectedRequest.size()), expectedRequest);
    }
}

void TestModbustcp::nullDestinationIsNotWrittenTo()
{
    Modbustcp modbus(receiver.get());
    QTcpSocket *peer = openToRawPeer(&modbus);
    QVERIFY(peer);
    queueReply(peer, QByteArray::fromHex("00000000000fff030c") + factoryBlock);

    QVERIFY(modbus.readRegisters(ipBlockStart, ipBlockRegisters, nullptr));
}

void TestModbustcp::twoReadsAppendToOneDestination()
{
    Modbustcp modbus(receiver.get());
    QTcpSocket *peer = openToRawPeer(&modbus);
    QVERIFY(peer);
    QByteArray destination;

    queueReply(peer, QByteArray::fromHex("000000000005ff0302c0a8"));
    QVERIFY(modbus.readRegisters(ipBlockStart, 1, &destination));
    queueReply(peer, QByteArray::fromHex("000100000005ff03020001"));
    QVERIFY(modbus.readRegisters(ipBlockStart + 1, 1, &destination));

    QCOMPARE(destination,
             QByteArray::fromHex("02c0a8"
                                 "020001"));
    QCOMPARE(receiveAtPeer(peer, 2 * readRequestSize),
             QByteArray::fromHex("000000000006ff03fa100001"
                                 "000100000006ff03fa110001"));
}

void TestModbustcp::transactionIdsAdvanceAndRestart()
{
    Modbustcp modbus(receiver.get());
    QTcpSocket *peer = openToRawPeer(&modbus);
    QVERIFY(peer);
    QByteArray destination;

    // The first answer is too short: that request still uses up its identifier.
    queueReply(peer, QByteArray::fromHex("000000000002ff03"));
    QVERIFY(!modbus.readRegisters(ipBlockStart, ipBlockRegisters, &destination));
    queueReply(peer, QByteArray::fromHex("000100000006ff10fa100006"));
    QVERIFY(modbus.writeRegisters(ipBlockStart, ipBlockRegisters, factoryBlock));
    QCOMPARE(receiveAtPeer(peer, readRequestSize), QByteArray::fromHex("000000000006ff03fa100006"));
    QCOMPARE(receiveAtPeer(peer, 25).left(2), QByteArray::fromHex("0001"));
    modbus.close();

    peer = openToRawPeer(&modbus);
    QVERIFY(peer);
    queueReply(peer, QByteArray::fromHex("00000000000fff030c") + factoryBlock);
    QVERIFY(modbus.readRegisters(ipBlockStart, ipBlockRegisters, &destination));
    QCOMPARE(receiveAtPeer(peer, readRequestSize), QByteArray::fromHex("000000000006ff03fa100006"));
}

void TestModbustcp::transactionIdWraps()
{
    Modbustcp modbus(receiver.get());
    QTcpSocket *peer = openToRawPeer(&modbus);
    QVERIFY(peer);
    // 65536 round trips: the peer works on its descriptor directly, a system call each
    // way. Its answer goes out before each request, which also acknowledges the
    // previous one, so no request waits for a delayed acknowledgement.
    const auto peerSocket = static_cast<int>(peer->socketDescriptor());
    const QByteArray reply = QByteArray::fromHex("000000000003ff0300");
    constexpr int requests = 65536 + 2;
    // Logging every round trip would drown the output.
    LogCapture log;

    for (int request = 0; request < requests; ++request) {
        QCOMPARE(send(peerSocket, reply.constData(), static_cast<size_t>(reply.size()), 0), ssize_t(reply.size()));
        QByteArray unused;
        QVERIFY(modbus.readRegisters(ipBlockStart, ipBlockRegisters, &unused));
        std::array<unsigned char, readRequestSize> frame {};
        QCOMPARE(recv(peerSocket, frame.data(), frame.size(), MSG_WAITALL), ssize_t(frame.size()));
        QCOMPARE((frame[0] << 8) | frame[1], request & 0xFFFF);
    }
}

void TestModbustcp::lateAnswerIsTakenForTheNextRequest()
{
    Modbustcp modbus(receiver.get());
    QTcpSocket *peer = openToRawPeer(&modbus);
    QVERIFY(peer);
    LogCapture log;

    // The peer stays silent: the client gives up after its 5000 ms limit.
    QByteArray destination;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!modbus.readRegisters(ipBlockStart, ipBlockRegisters, &destination));
    const qint64 waited = timer.elapsed();
    QVERIFY2(waited >= 4900 && waited < 8000, qPrintable(QString::number(waited)));
    QVERIFY(destination.isEmpty());

    // Its answer to request 0 arrives late and is taken for request 1.
    queueReply(peer, QByteArray::fromHex("00000000000fff030c") + factoryBlock);
    QVERIFY(modbus.readRegisters(ipBlockStart, ipBlockRegisters, &destination));
    QCOMPARE(destination, QByteArray::fromHex("0c") + factoryBlock);

    QCOMPARE(receiveAtPeer(peer, 2 * readRequestSize),
             QByteArray::fromHex("000000000006ff03fa100006"
                                 "000100000006ff03fa100006"));
    QCOMPARE(log.linesStartingWith("[MODBUSTCP]"),
             QStringList({"[MODBUSTCP] Read: false Error: 0", "[MODBUSTCP] Read OK"}));
    QCOMPARE(receiver->messages, QList<MessageReceiver::Message>({modbusError}));
}

void TestModbustcp::requestBeforeOpenFailsQuietly()
{
    Modbustcp modbus(receiver.get());
    LogCapture log;
    QByteArray destination;

    QVERIFY(!modbus.readRegisters(ipBlockStart, ipBlockRegisters, &destination));
    QVERIFY(!modbus.writeRegisters(ipBlockStart, ipBlockRegisters, factoryBlock));

    QCOMPARE(log.lines(), QStringList({"[TCPCLIENT] Data send failed", "[TCPCLIENT] Data send failed"}));
    QVERIFY(destination.isEmpty());
    // The TCP client has no parent, so its own message goes nowhere.
    QVERIFY(receiver->messages.isEmpty());
}

void TestModbustcp::openWhereNothingListensFails()
{
    Modbustcp modbus(receiver.get());
    LogCapture log;

    QVERIFY(!modbus.open(silentAddress, modbusProtocol, anyUnit, openTimeoutMs));

    QCOMPARE(log.lines(),
             QStringList({"[TCPCLIENT] Connected to \"127.0.0.6\" : 502 false",
                          "[TCPCLIENT] Socket error QAbstractSocket::ConnectionRefusedError",
                          "[MODBUSTCP] Open ( 3000 ) \"127.0.0.6\" : false"}));
    QVERIFY(receiver->messages.isEmpty());
}

void TestModbustcp::libmodbusServerServesTheBlock()
{
    std::unique_ptr<ModbusServerProcess> server;
    startLibmodbusServer(&server);
    Modbustcp modbus(receiver.get());
    LogCapture log;

    QVERIFY(modbus.open(libmodbusAddress, modbusProtocol, anyUnit));
    QByteArray destination;
    QVERIFY(modbus.readRegisters(ipBlockStart, ipBlockRegisters, &destination));
    modbus.close();

    QCOMPARE(destination, QByteArray::fromHex("0c") + factoryBlock);
    QCOMPARE(server->recordedRequests(), QList<QByteArray>({QByteArray::fromHex("000000000006ff03fa100006")}));
    // The short form waits 2000 ms for the connection.
    QCOMPARE(log.linesStartingWith("[MODBUSTCP]"),
             QStringList(
                     {"[MODBUSTCP] Open ( 2000 ) \"127.0.0.3\" : true", "[MODBUSTCP] Read OK", "[MODBUSTCP] Close"}));
}

void TestModbustcp::libmodbusServerTakesTheWrittenBlock()
{
    std::unique_ptr<ModbusServerProcess> server;
    startLibmodbusServer(&server);
    Modbustcp modbus(receiver.get());
    const QByteArray newBlock = QByteArray::fromHex("c0a80114ffffff00c0a80101");

    QVERIFY(modbus.open(libmodbusAddress, modbusProtocol, anyUnit, openTimeoutMs));
    QVERIFY(modbus.writeRegisters(ipBlockStart, ipBlockRegisters, newBlock));
    QByteArray destination;
    QVERIFY(modbus.readRegisters(ipBlockStart, ipBlockRegisters, &destination));
    modbus.close();

    QCOMPARE(destination, QByteArray::fromHex("0c") + newBlock);
    QCOMPARE(server->recordedRequests(),
             QList<QByteArray>({QByteArray::fromHex("000000000013ff10fa1000060c") + newBlock,
                                QByteArray::fromHex("000100000006ff03fa100006")}));
    QVERIFY(receiver->messages.isEmpty());
}

void TestModbustcp::libmodbusServerAnswersOutsideTheBlockWithAnException()
{
    std::unique_ptr<ModbusServerProcess> server;
    startLibmodbusServer(&server);
    Modbustcp modbus(receiver.get());
    LogCapture log;

    QVERIFY(modbus.open(libmodbusAddress, modbusProtocol, anyUnit, openTimeoutMs));
    QByteArray destination;
    QVERIFY(!modbus.readRegisters(0x0000, ipBlockRegisters, &destination));
    modbus.close();

    // Exception 02, illegal data address.
    QCOMPARE(destination, QByteArray::fromHex("02"));
    QVERIFY(log.lines().contains("[MODBUSTCP] Read: false Error: 131"));
    QCOMPARE(receiver->messages, QList<MessageReceiver::Message>({modbusError}));
}

void TestModbustcp::shortOpenConnectsToABusyDeviceInOneAttempt()
{
    BusyListener device(busyAddress);
    QVERIFY(device.isListening());
    // Busy for a moment: the first SYN is dropped, the one sent again after 1 s is taken.
    device.acceptAfter(300);
    Modbustcp modbus(receiver.get());

    QElapsedTimer timer;
    timer.start();
    QVERIFY(modbus.open(busyAddress, modbusProtocol, anyUnit));
    QVERIFY2(timer.elapsed() >= 900, qPrintable(QString::number(timer.elapsed())));
    modbus.close();
}

void TestModbustcp::shortOpenGivesUpOnADeviceThatNeverAccepts()
{
    BusyListener device(busyAddress);
    QVERIFY(device.isListening());
    Modbustcp modbus(receiver.get());
    LogCapture log;

    QElapsedTimer timer;
    timer.start();
    QVERIFY(!modbus.open(busyAddress, modbusProtocol, anyUnit));
    const qint64 waited = timer.elapsed();

    QVERIFY2(waited >= 1900 && waited < 3500, qPrintable(QString::number(waited)));
    QVERIFY(log.lines().contains("[TCPCLIENT] Socket error QAbstractSocket::SocketTimeoutError"));
    QVERIFY(receiver->messages.isEmpty());
}

void TestModbustcp::zeroWaitCountsAConnectionInProgressAsFailed()
{
    // Even on loopback the system completes a connection only after the connect call
    // has returned, so nothing is ever established "at once".
    std::unique_ptr<ModbusServerProcess> server;
    startLibmodbusServer(&server);
    Modbustcp modbus(receiver.get());

    QVERIFY(!modbus.open(libmodbusAddress, modbusProtocol, anyUnit, 0));
    QVERIFY(modbus.open(libmodbusAddress, modbusProtocol, anyUnit, openTimeoutMs));
    modbus.close();
}

QTEST_MAIN(TestModbustcp)
#include "tst_modbustcp.moc"
