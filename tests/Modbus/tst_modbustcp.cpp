/*
 * Exercises the Modbus TCP client against three kinds of peer on loopback: a raw socket that sends
 * prepared bytes, a Modbus server that records requests, and a listener whose queue is full.
 * Client and raw peer share one thread and the client blocks while it waits, so replies are queued
 * before the request or sent from a second thread. Requests are read at the peer afterwards.
 * Results are checked through return values, failure state, captured log lines and the messages
 * that reach the receiver. The raw listener lasts for the whole run, its connections for one test.
 */
#include "logcapture.h"
#include "messagereceiver.h"
#include "modbusserverprocess.h"
#include "modbustcp.h"
#include "processstate.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <array>
#include <chrono>
#include <memory>
#include <thread>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// This test's own loopback addresses (Modbus always uses port 502).
const QString rawPeerAddress = QStringLiteral("127.0.0.2");
const QString libmodbusAddress = QStringLiteral("127.0.0.3");
const QString busyAddress = QStringLiteral("127.0.0.5");
// No test listens here, so a connection is refused at once instead of timing out.
const QString silentAddress = QStringLiteral("127.0.0.6");

constexpr quint8 modbusProtocol = 0;
// Appears as ff in the seventh byte of the expected requests.
constexpr quint8 anyUnit = 255;
constexpr quint16 ipBlockStart = 0xFA10;
constexpr quint16 ipBlockRegisters = 6;
constexpr int openTimeoutMs = 3000;
constexpr int peerTimeoutMs = 3000;
// Transaction, protocol and length take 2 bytes each, unit and function 1 each, register address
// and quantity 2 each: 12 in all.
constexpr int readRequestSize = 12;

// 12 bytes, two for each of the six registers, high byte first.
const QByteArray factoryBlock = QByteArray::fromHex("c0a8000affffff00c0a80002");
// Compared as a whole, so the space at the end of the text counts.
const MessageReceiver::Message modbusError(0, QStringLiteral("ModBus Error occurred "));

// How the raw peer sends its reply: at once and then stays, closes or resets, or in
// pieces while the client waits for them.
enum PeerAction { KeepOpen, CloseAtOnce, ResetAtOnce, InPieces, ByteByByte };
// The 21-byte block reply sent byte by byte takes about 21 x 20 = 420 ms, well within the client's
// 5000 ms limit.
constexpr std::chrono::milliseconds pieceGap(20);

// A listener at ADDRESS:502 whose accept queue holds a single connection: once a
// first connection waits in it, the system drops further SYNs the way a busy
// device does, and the client's system sends them again after its retransmission
// timeout (1 s for the first).
class BusyListener
{
public:
    // isListening() is true only after the bind, the listen and the filling connection have all
    // succeeded, so a test must check it before relying on a full queue.
    explicit BusyListener(const QString &address)
        : listener(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in local {};
        local.sin_family = AF_INET;
        local.sin_port = htons(Modbustcp::port);
        local.sin_addr.s_addr = htonl(QHostAddress(address).toIPv4Address());
        const int reuse = 1;
        // Two tests bind this address and port one after the other; remains of the first one's
        // connections could otherwise make the second bind fail.
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's own contract
        const auto *localAddress = reinterpret_cast<const sockaddr *>(&local);
        // A backlog of 0 still lets Linux queue one connection, because the queue counts as full
        // only when it holds more than the backlog.
        listening = bind(listener, localAddress, sizeof local) == 0 && ::listen(listener, 0) == 0;
        if (listening) {
            filler.connectToHost(QHostAddress(address), Modbustcp::port);
            // The system completes the handshake without an accept, so this connection succeeds
            // and then stays in the queue.
            listening = filler.waitForConnected(openTimeoutMs);
        }
    }
    ~BusyListener()
    {
        // The thread still uses the listener, so it has to end before the descriptor is closed;
        // destroying a joinable std::thread would also terminate the program.
        if (freeing.joinable())
            freeing.join();
        ::close(listener);
    }
    // A copy would close the same descriptor a second time.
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

// Qt Test runs the private slots as tests in the order they are declared. initTestCase runs once
// at the start, init and cleanup run around each test and each data row, and exchange_data
// supplies the rows for exchange.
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
    void lateAnswerIsNotTakenForTheNextRequest();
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
    // Sends reply in pieces of pieceSize bytes, pieceGap apart, from a thread of its own.
    static std::thread sendPaced(QTcpSocket *peer, const QByteArray &reply, int pieceSize);
    static QByteArray receiveAtPeer(QTcpSocket *peer, int size);
    void startLibmodbusServer(std::unique_ptr<ModbusServerProcess> *server);

    // Owns the sockets it accepts, so tests use the peer pointer without deleting it.
    QTcpServer rawPeer;
    // Made anew for each test or row, so the messages compared are those of that test alone.
    std::unique_ptr<MessageReceiver> receiver;
};

void TestModbustcp::initTestCase()
{
    // A skip here skips all tests of the class.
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
    // The Modbustcp objects are locals of the test functions and are gone by now, so the receiver
    // they were given outlives them.
    receiver.reset();
    // Connections left over by a failed test must not answer the next one.
    while (rawPeer.hasPendingConnections())
        delete rawPeer.nextPendingConnection();
    // Connections already taken with nextPendingConnection remain children of the server and are
    // removed here.
    qDeleteAll(rawPeer.findChildren<QTcpSocket *>());
}

// Returns null if either end fails, which callers check with QVERIFY. The open can succeed before
// the server has accepted, because the system completes the handshake by itself.
QTcpSocket *TestModbustcp::openToRawPeer(Modbustcp *modbus)
{
    if (!modbus->open(rawPeerAddress, modbusProtocol, anyUnit, openTimeoutMs))
        return nullptr;
    // A connection that is already pending must be noticed first, since waiting would then be for
    // a further one.
    if (!rawPeer.hasPendingConnections() && !rawPeer.waitForNewConnection(peerTimeoutMs))
        return nullptr;
    return rawPeer.nextPendingConnection();
}

// The client blocks this thread while it waits, so the peer's answer goes out first
// and waits in the client's socket.
void TestModbustcp::queueReply(QTcpSocket *peer, const QByteArray &reply)
{
    peer->write(reply);
    // No event loop runs here, so written bytes leave Qt's buffer only while this waits. An empty
    // reply skips the loop, and an error or timeout ends it.
    while (peer->bytesToWrite() > 0 && peer->waitForBytesWritten(peerTimeoutMs)) { }
}

std::thread TestModbustcp::sendPaced(QTcpSocket *peer, const QByteArray &reply, int pieceSize)
{
    // A QTcpSocket may be used only from its own thread, so the sender works on the bare
    // descriptor. The caller has to join the thread before the socket is closed.
    const auto peerSocket = static_cast<int>(peer->socketDescriptor());
    // Each piece its own segment.
    const int on = 1;
    setsockopt(peerSocket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return std::thread([peerSocket, reply, pieceSize] {
        for (int at = 0; at < reply.size(); at += pieceSize) {
            // Waiting before the first piece as well gives the client time to send its request and
            // start waiting.
            std::this_thread::sleep_for(pieceGap);
            // The last piece may be shorter. 21 bytes in pieces of 7 go out from offsets 0, 7 and
            // 14.
            const auto size = static_cast<size_t>(std::min(pieceSize, reply.size() - at));
            // If the client has already hung up, MSG_NOSIGNAL turns the SIGPIPE that would end the
            // test program into an error return.
            if (::send(peerSocket, reply.constData() + at, size, MSG_NOSIGNAL) != ssize_t(size))
                return;
        }
    });
}

QByteArray TestModbustcp::receiveAtPeer(QTcpSocket *peer, int size)
{
    QByteArray received;
    // Data already buffered causes no new readyRead, so it is looked for before waiting. At most
    // size bytes are taken, which leaves a following request for the next call; after a timeout
    // the result is short and the caller's comparison fails.
    while (received.size() < size && (peer->bytesAvailable() > 0 || peer->waitForReadyRead(peerTimeoutMs)))
        received += peer->read(size - received.size());
    return received;
}

void TestModbustcp::startLibmodbusServer(std::unique_ptr<ModbusServerProcess> *server)
{
    *server = std::make_unique<ModbusServerProcess>(libmodbusAddress);
    // QVERIFY leaves with a plain return, so the function has to be void and hands the server back
    // through its parameter.
    QVERIFY2((*server)->start(), qPrintable((*server)->errorText()));
}

// Each row gives a complete reply frame and what the client must make of it. NotModbusReply stands
// for bytes that cannot be a Modbus frame, WrongReply for a frame that does not properly answer
// the request sent. The values follow the order of the columns below, and exchange fetches them by
// these names.
void TestModbustcp::exchange_data()
{
    QTest::addColumn<quint8>("functionCode");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("peerAction");
    QTest::addColumn<Modbustcp::Failure>("failure");
    QTest::addColumn<QByteArray>("expectedData");

    // The codes for reading holding registers and for writing multiple registers (0x10). An
    // exception reply adds 128, giving 0x83 and 0x90.
    const quint8 read = 3;
    const quint8 write = 16;
    // The reply to the first request: a read of the block, transaction 0, unit 255.
    const QByteArray blockReply = QByteArray::fromHex("0000 0000 000f ff 03 0c") + factoryBlock;

    // The length 0x0f is 15: unit, function, byte count and 12 data bytes. The byte count 0c is
    // handed to the caller in front of the data.
    QTest::newRow("read block") << read << blockReply << int(KeepOpen) << Modbustcp::NoFailure
                                << QByteArray::fromHex("0c") + factoryBlock;
    // The first 7 bytes end just before the function code, so the client sees a header with
    // nothing after it.
    QTest::newRow("read block in pieces")
            << read << blockReply << int(InPieces) << Modbustcp::NoFailure << QByteArray::fromHex("0c") + factoryBlock;
    QTest::newRow("read block byte by byte") << read << blockReply << int(ByteByByte) << Modbustcp::NoFailure
                                             << QByteArray::fromHex("0c") + factoryBlock;
    // For a read, the exception code itself lands in the destination.
    QTest::newRow("read exception 0x83 code 02")
            << read << QByteArray::fromHex("0000 0000 0003 ff 83 02") << int(KeepOpen) << Modbustcp::ExceptionReply
            << QByteArray::fromHex("02");
    // A write is answered with the register address and quantity only: length 6 covers unit,
    // function and two 2-byte values.
    QTest::newRow("write echo") << write << QByteArray::fromHex("0000 0000 0006 ff 10 fa10 0002") << int(KeepOpen)
                                << Modbustcp::NoFailure << QByteArray();
    QTest::newRow("write exception 0x90 code 04") << write << QByteArray::fromHex("0000 0000 0003 ff 90 04")
                                                  << int(KeepOpen) << Modbustcp::ExceptionReply << QByteArray();

    // Hostile or broken replies: none of them may count as the device's answer.
    QTest::newRow("plain text") << read << QByteArray("this is not modbus") << int(KeepOpen)
                                << Modbustcp::NotModbusReply << QByteArray();
    // The third and fourth bytes are "TP", where a Modbus frame has the protocol identifier 0.
    QTest::newRow("HTTP error page")
            << read
            << QByteArray("HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\nContent-Length: 50\r\n\r\n"
                          "<html><body><h1>400 Bad Request</h1></body></html>")
            << int(KeepOpen) << Modbustcp::NotModbusReply << QByteArray();
    QTest::newRow("all bits set") << read << QByteArray(16, '\xff') << int(KeepOpen) << Modbustcp::NotModbusReply
                                  << QByteArray();
    // Apart from the protocol identifier 1 this is the correct reply.
    QTest::newRow("wrong protocol identifier") << read << QByteArray::fromHex("0000 0001 000f ff 03 0c") + factoryBlock
                                               << int(KeepOpen) << Modbustcp::NotModbusReply << QByteArray();
    // 0x012e is 302, while the field can reach 254 at most: the unit and a message of up to 253
    // bytes.
    QTest::newRow("length field beyond any frame")
            << read << QByteArray::fromHex("0000 0000 012e ff 03 ff") + QByteArray(291, '\x5a') << int(KeepOpen)
            << Modbustcp::NotModbusReply << QByteArray();
    // The length counts at least the unit identifier, so 0 is impossible.
    QTest::newRow("length field 0") << read << QByteArray::fromHex("0000 0000 0000 ff 03 0c") + factoryBlock
                                    << int(KeepOpen) << Modbustcp::NotModbusReply << QByteArray();
    // Two bytes follow the 15 that the length field announces.
    QTest::newRow("extra bytes after the frame") << read << blockReply + QByteArray::fromHex("0000") << int(KeepOpen)
                                                 << Modbustcp::NotModbusReply << QByteArray();
    // The first request after an open carries identifier 0, so this well-formed frame belongs to
    // another request.
    QTest::newRow("wrong transaction identifier")
            << read << QByteArray::fromHex("0001 0000 000f ff 03 0c") + factoryBlock << int(KeepOpen)
            << Modbustcp::WrongReply << QByteArray();
    QTest::newRow("wrong unit identifier") << read << QByteArray::fromHex("0000 0000 000f 01 03 0c") + factoryBlock
                                           << int(KeepOpen) << Modbustcp::WrongReply << QByteArray();
    QTest::newRow("wrong function code") << read << QByteArray::fromHex("0000 0000 000f ff 04 0c") + factoryBlock
                                         << int(KeepOpen) << Modbustcp::WrongReply << QByteArray();
    // 0x84 is the exception to function 4, but function 3 was asked for.
    QTest::newRow("exception of another function") << read << QByteArray::fromHex("0000 0000 0003 ff 84 02")
                                                   << int(KeepOpen) << Modbustcp::WrongReply << QByteArray();
    // The field says 14, though unit, function, count and data make 15.
    QTest::newRow("wrong length field") << read << QByteArray::fromHex("0000 0000 000e ff 03 0c") + factoryBlock
                                        << int(KeepOpen) << Modbustcp::WrongReply << QByteArray();
    // The count says 11 and 12 data bytes follow; the length field is right.
    QTest::newRow("wrong byte count") << read << QByteArray::fromHex("0000 0000 000f ff 03 0b") + factoryBlock
                                      << int(KeepOpen) << Modbustcp::WrongReply << QByteArray();
    // Consistent in itself, with 6 data bytes and length 9, but that is three registers instead of
    // six.
    QTest::newRow("fewer registers than asked for")
            << read << QByteArray::fromHex("0000 0000 0009 ff 03 06 c0a8000affff") << int(KeepOpen)
            << Modbustcp::WrongReply << QByteArray();
    // Unit and function code with nothing behind them: there is no byte count to look at.
    QTest::newRow("exactly 8 bytes") << read << QByteArray::fromHex("0000 0000 0002 ff 03") << int(KeepOpen)
                                     << Modbustcp::WrongReply << QByteArray();
    // An exception has length 3; here the length field covers the extra byte too, so only the size
    // gives it away.
    QTest::newRow("exception with a stray byte") << read << QByteArray::fromHex("0000 0000 0004 ff 83 02 00")
                                                 << int(KeepOpen) << Modbustcp::WrongReply << QByteArray();
    QTest::newRow("write echo of another address") << write << QByteArray::fromHex("0000 0000 0006 ff 10 fa11 0002")
                                                   << int(KeepOpen) << Modbustcp::WrongReply << QByteArray();
    // The test writes two registers, so an echo of six does not confirm that write.
    QTest::newRow("write echo of another quantity") << write << QByteArray::fromHex("0000 0000 0006 ff 10 fa10 0006")
                                                    << int(KeepOpen) << Modbustcp::WrongReply << QByteArray();
    QTest::newRow("write answered by 8 bytes") << write << QByteArray::fromHex("0000 0000 0002 ff 10") << int(KeepOpen)
                                               << Modbustcp::WrongReply << QByteArray();
    // The peer stays: the client waits out its response limit for the rest.
    QTest::newRow("ends early") << read << QByteArray::fromHex("0000000000") << int(KeepOpen) << Modbustcp::NoReply
                                << QByteArray();
    // The cuts fall after the byte count, after the first data byte and halfway through the block.
    // In each case the bytes that did arrive must stay out of the destination.
    QTest::newRow("cut after 9 bytes") << read << blockReply.left(9) << int(CloseAtOnce) << Modbustcp::ConnectionClosed
                                       << QByteArray();
    QTest::newRow("cut after 10 bytes") << read << blockReply.left(10) << int(CloseAtOnce)
                                        << Modbustcp::ConnectionClosed << QByteArray();
    QTest::newRow("cut after 15 bytes") << read << blockReply.left(15) << int(CloseAtOnce)
                                        << Modbustcp::ConnectionClosed << QByteArray();
    QTest::newRow("peer closes at once") << read << QByteArray() << int(CloseAtOnce) << Modbustcp::ConnectionClosed
                                         << QByteArray();
    QTest::newRow("peer resets at once") << read << QByteArray() << int(ResetAtOnce) << Modbustcp::ConnectionClosed
                                         << QByteArray();
}

// Runs one request against one row's reply. The peer's part is arranged before the request goes
// out, and the checks come after both sides have finished.
void TestModbustcp::exchange()
{
    QFETCH(quint8, functionCode);
    QFETCH(QByteArray, reply);
    QFETCH(int, peerAction);
    QFETCH(Modbustcp::Failure, failure);
    QFETCH(QByteArray, expectedData);

    Modbustcp modbus(receiver.get());
    QTcpSocket *peer = openToRawPeer(&modbus);
    QVERIFY(peer);
    std::thread pacedPeer;
    if (peerAction == InPieces || peerAction == ByteByByte)
        pacedPeer = sendPaced(peer, reply, peerAction == InPieces ? 7 : 1);
    else
        queueReply(peer, reply);
    if (peerAction == ResetAtOnce) {
        // Without lingering, a close sends RST instead of FIN.
        const linger abortive {1, 0};
        setsockopt(static_cast<int>(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    }
    // queueReply has already flushed the reply, so the bytes arrive ahead of the close. The peer
    // socket is unusable from here on, which is why the request is not checked for these rows.
    if (peerAction == CloseAtOnce || peerAction == ResetAtOnce)
        peer->abort();
    LogCapture log;

    // The destination is appended to; its first byte must survive every case.
    QByteArray destination("\x55", 1);
    // The write sends 4 bytes for two registers, matching the quantity 0002 in the echo rows.
    const bool result = functionCode == 3 ? modbus.readRegisters(ipBlockStart, ipBlockRegisters, &destination)
                                          : modbus.writeRegisters(ipBlockStart, 2, QByteArray::fromHex("c0a80007"));
    // Has to come before the checks: a failed one returns from the function, and destroying a
    // joinable thread would terminate the program.
    if (pacedPeer.joinable())
        pacedPeer.join();
    modbus.close();

    // Checked after close(), so closing must not clear the failure.
    QCOMPARE(modbus.lastFailure(), failure);
    QCOMPARE(result, failure == Modbustcp::NoFailure);
    QCOMPARE(modbus.lastFailureText().isEmpty(), result);
    if (functionCode == 3)
        QCOMPARE(destination, QByteArray("\x55", 1) + expectedData);
    const bool exception = failure == Modbustcp::ExceptionReply;
    // The code is the last byte of an exception frame, 02 or 04 in these rows.
    QCOMPARE(modbus.lastExceptionCode(), quint8(exception ? reply.back() : 0));
    // The function code of an exception reply, 0 for any other failure.
    const QString failed = QStringLiteral("[MODBUSTCP] Read: false Error: %1").arg(exception ? functionCode + 128 : 0);
    // Writes are logged with the same "Read" wording. A read exception gives 3 + 128 = 131, a
    // write exception 16 + 128 = 144.
    QCOMPARE(log.linesStartingWith("[MODBUSTCP] Read"), QStringList(result ? "[MODBUSTCP] Read OK" : failed));
    QCOMPARE(receiver->messages,
             result ? QList<MessageReceiver::Message>() : QList<MessageReceiver::Message>({modbusError}));
    if (peerAction != CloseAtOnce && peerAction != ResetAtOnce) {
        // The write's length 0x0b is 11: unit, function, address (2), quantity (2), byte count and
        // 4 data bytes. The bytes can still be read at the peer after the client has closed.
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

    // Null means that the caller does not want the data; the reply is still checked and the read
    // still succeeds.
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
    // The second reply needs identifier 1, as both reads share one connection.
    queueReply(peer, QByteArray::fromHex("000100000005ff03020001"));
    QVERIFY(modbus.readRegisters(ipBlockStart + 1, 1, &destination));

    // Each read appends its own byte count, so the result is 02 c0a8 02 0001 and not one joined
    // block.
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
    // Succeeds only if this request carries identifier 1, the one in the queued echo.
    QVERIFY(modbus.writeRegisters(ipBlockStart, ipBlockRegisters, factoryBlock));
    QCOMPARE(receiveAtPeer(peer, readRequestSize), QByteArray::fromHex("000000000006ff03fa100006"));
    // The write request is 25 bytes: 12 up to the quantity, the byte count and 12 data bytes.
    // Reading all of it leaves nothing behind; only its identifier matters here.
    QCOMPARE(receiveAtPeer(peer, 25).left(2), QByteArray::fromHex("0001"));
    modbus.close();

    // A new connection of the same object starts again at 0, and the reply below is accepted only
    // for that identifier.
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
    // A read of one register; the transaction identifier goes in front.
    const QByteArray replyAfterIdentifier = QByteArray::fromHex("0000 0005 ff 03 02 c0a8");
    // Identifiers 0 to 65535, then two more requests to show that counting goes on with 0 and 1.
    constexpr int requests = 65536 + 2;
    // Logging every round trip would drown the output.
    LogCapture log;

    for (int request = 0; request < requests; ++request) {
        // High byte first: request 258 gets 01 02, and request 65537 gets 00 01 because the bits
        // above 16 are dropped.
        const QByteArray reply = QByteArray(1, char(request >> 8 & 0xFF)) + char(request & 0xFF) + replyAfterIdentifier;
        QCOMPARE(send(peerSocket, reply.constData(), static_cast<size_t>(reply.size()), 0), ssize_t(reply.size()));
        QByteArray unused;
        QVERIFY(modbus.readRegisters(ipBlockStart, 1, &unused));
        std::array<unsigned char, readRequestSize> frame {};
        // Taking exactly one request per turn keeps the receive buffer from filling up and the
        // frames aligned.
        QCOMPARE(recv(peerSocket, frame.data(), frame.size(), MSG_WAITALL), ssize_t(frame.size()));
        QCOMPARE((frame[0] << 8) | frame[1], request & 0xFFFF);
    }
}

void TestModbustcp::lateAnswerIsNotTakenForTheNextRequest()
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
    // Allows for timer tolerance below the limit and for a slow machine above it.
    QVERIFY2(waited >= 4900 && waited < 8000, qPrintable(QString::number(waited)));
    QCOMPARE(modbus.lastFailure(), Modbustcp::NoReply);

    // Its answer to request 0 arrives late: it is no answer to request 1.
    queueReply(peer, QByteArray::fromHex("0000 0000 000f ff 03 0c") + factoryBlock);
    // The late frame would be a valid answer but for its identifier 0, since this request carries
    // 1.
    QVERIFY(!modbus.readRegisters(ipBlockStart, ipBlockRegisters, &destination));
    QCOMPARE(modbus.lastFailure(), Modbustcp::WrongReply);
    QVERIFY(destination.isEmpty());
    // The late answer is used up; request 2 gets its own.
    queueReply(peer, QByteArray::fromHex("0002 0000 000f ff 03 0c") + factoryBlock);
    QVERIFY(modbus.readRegisters(ipBlockStart, ipBlockRegisters, &destination));
    QCOMPARE(destination, QByteArray::fromHex("0c") + factoryBlock);

    // The request that timed out and the one that got the wrong answer each used up an identifier.
    QCOMPARE(receiveAtPeer(peer, 3 * readRequestSize),
             QByteArray::fromHex("000000000006ff03fa100006"
                                 "000100000006ff03fa100006"
                                 "000200000006ff03fa100006"));
    QCOMPARE(log.linesStartingWith("[MODBUSTCP] Read"),
             QStringList(
                     {"[MODBUSTCP] Read: false Error: 0", "[MODBUSTCP] Read: false Error: 0", "[MODBUSTCP] Read OK"}));
    QCOMPARE(receiver->messages, QList<MessageReceiver::Message>({modbusError, modbusError}));
}

void TestModbustcp::requestBeforeOpenFailsQuietly()
{
    Modbustcp modbus(receiver.get());
    LogCapture log;
    QByteArray destination;

    QVERIFY(!modbus.readRegisters(ipBlockStart, ipBlockRegisters, &destination));
    QVERIFY(!modbus.writeRegisters(ipBlockStart, ipBlockRegisters, factoryBlock));

    // The whole log is compared, so the Modbus layer must add no line of its own when nothing
    // could be sent.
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

    // Here the order of the lines counts as well: the connection result, the socket error, then
    // the outcome of the open.
    QCOMPARE(log.lines(),
             QStringList({"[TCPCLIENT] Connected to \"127.0.0.6\" : 502 false",
                          "[TCPCLIENT] Socket error QAbstractSocket::ConnectionRefusedError",
                          "[MODBUSTCP] Open ( 3000 ) \"127.0.0.6\" : false"}));
    QVERIFY(receiver->messages.isEmpty());
    // The address was answered: the device is there, only its port is closed.
    QVERIFY(modbus.openRefused());
}

void TestModbustcp::libmodbusServerServesTheBlock()
{
    std::unique_ptr<ModbusServerProcess> server;
    startLibmodbusServer(&server);
    Modbustcp modbus(receiver.get());
    LogCapture log;

    // Leaves out the wait time to test the default.
    QVERIFY(modbus.open(libmodbusAddress, modbusProtocol, anyUnit));
    QVERIFY(!modbus.openRefused());
    QByteArray destination;
    QVERIFY(modbus.readRegisters(ipBlockStart, ipBlockRegisters, &destination));
    modbus.close();

    QCOMPARE(destination, QByteArray::fromHex("0c") + factoryBlock);
    // The server saw exactly one request, so the client neither repeats it nor sends anything else
    // while opening or closing.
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
    // Reading back shows that the server stored the new values and did not merely acknowledge
    // them.
    QVERIFY(modbus.readRegisters(ipBlockStart, ipBlockRegisters, &destination));
    modbus.close();

    QCOMPARE(destination, QByteArray::fromHex("0c") + newBlock);
    // The length 0x13 is 19: unit, function, address (2), quantity (2), byte count and 12 data
    // bytes.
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
    // Register 0 lies outside the range the server holds, so it answers with an exception instead
    // of data.
    QVERIFY(!modbus.readRegisters(0x0000, ipBlockRegisters, &destination));
    modbus.close();

    // Exception 02, illegal data address.
    QCOMPARE(destination, QByteArray::fromHex("02"));
    QCOMPARE(modbus.lastFailure(), Modbustcp::ExceptionReply);
    QCOMPARE(modbus.lastExceptionCode(), quint8(2));
    QCOMPARE(modbus.lastFailureText(),
             QStringLiteral("The device refused the request: illegal data address (02), it has no IP parameters at "
                            "this register address."));
    // 131 is function code 3 plus 128.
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
    // The default limit of 2000 ms leaves room for the SYN repeated at 1 s, when the queue has
    // been free since about 300 ms.
    QVERIFY(modbus.open(busyAddress, modbusProtocol, anyUnit));
    // A connection taken at once would need only a few milliseconds, so the lower bound proves
    // that the first SYN really was dropped.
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
    // acceptAfter is not called, so the queue stays full and the repeated SYN is dropped too.
    QVERIFY(!modbus.open(busyAddress, modbusProtocol, anyUnit));
    const qint64 waited = timer.elapsed();

    // The bounds surround the default limit of 2000 ms: the client must neither give up early nor
    // go on for a second full wait.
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
    // The same object can open normally afterwards, so the abandoned attempt must leave nothing in
    // its way.
    QVERIFY(modbus.open(libmodbusAddress, modbusProtocol, anyUnit, openTimeoutMs));
    modbus.close();
}

// The test class is declared in a source file, so its moc output has to be included below it;
// without that the program does not link.
QTEST_MAIN(TestModbustcp)
#include "tst_modbustcp.moc"
