// The simulated sensor device against independent clients: mbpoll (libmodbus) and raw
// frames over a socket. It runs without an interface on this test's own loopback
// addresses (127.0.0.20 to 127.0.0.25); port 502 needs root.

#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {
// Each group of tests has an address of its own, because every simulator binds port 502 on it. The
// one on framesAddress lives for the whole run, so no other test may start a device there.
const QString mbpollAddress = QStringLiteral("127.0.0.20");
const QString framesAddress = QStringLiteral("127.0.0.21");
const QString knobsAddress = QStringLiteral("127.0.0.22");
const QString signalsAddress = QStringLiteral("127.0.0.23");
const QString stateAddress = QStringLiteral("127.0.0.24");
const QString clientsAddress = QStringLiteral("127.0.0.25");

constexpr int modbusPort = 502;
// Also the limit for a simulator to end, both in stop() and in the tests where it refuses to
// start.
constexpr int bootTimeoutMs = 5000;
constexpr int replyTimeoutMs = 3000;
// Clients the device serves at once.
constexpr int clientPlaces = 16;

// Transaction 1, protocol 0, length 6 (unit, function, address, quantity), unit 255, function 3,
// six registers from 0xFA10: 12 bytes in all.
const QByteArray readBlockRequest = QByteArray::fromHex("0001 0000 0006 ff 03 fa10 0006");
// The length 0x0f is 15: unit, function, byte count and 12 data bytes. With the 6 bytes before the
// unit that makes 21 bytes, the size the exchanges wait for.
const QByteArray factoryBlockResponse = QByteArray::fromHex("0001 0000 000f ff 03 0c c0a8000a ffffff00 c0a80002");
// The same 12 data bytes as mbpoll prints them, one text per register.
const QStringList factoryRegisters {"0xC0A8", "0x000A", "0xFFFF", "0xFF00", "0xC0A8", "0x0002"};

// The simulator as a child process, ended by its id when the object goes.
class Simulator
{
public:
    // Returns without waiting for the program to come up, so a test calls waitForBoot() first, or
    // waits for the end when it expects a refusal. Both output channels are merged so that log()
    // sees errors too.
    explicit Simulator(const QStringList &arguments)
    {
        process.setProgram(QStringLiteral(SENSOR_SIM_PATH));
        process.setArguments(arguments);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start();
    }
    // Also covers a test that returns early from a failed check: the process ends and its address
    // is free for the next device.
    ~Simulator() { stop(); }
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    // readAll() empties the process's buffer, so the text is gathered in collected. Without that,
    // a line seen by one check would be missing for the next.
    QString log()
    {
        collected += QString::fromUtf8(process.readAll());
        return collected;
    }
    int countInLog(const QString &text) { return log().count(text); }

    // True when the log shows boot number `number` completed.
    bool waitForBoot(int number = 1)
    {
        const QString line = QStringLiteral("boot %1 complete").arg(number);
        // The wait also ends when the process does, so that a failed start is noticed at once and
        // not after 5 s. The log is therefore checked again afterwards: only the line itself
        // counts as a boot.
        return QTest::qWaitFor([&] { return log().contains(line) || process.state() == QProcess::NotRunning; },
                               bootTimeoutMs) &&
                log().contains(line);
    }

    void signal(int number) const { ::kill(static_cast<pid_t>(process.processId()), number); }

    // Ends the simulator with SIGTERM; true when it ended by itself with status 0.
    bool stop()
    {
        // An ended process gives its verdict again, so the destructor may follow an explicit
        // stop(). It must not be signalled: its processId() is 0, and kill() with 0 would reach
        // this test's whole process group.
        if (process.state() == QProcess::NotRunning)
            return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        signal(SIGTERM);
        if (!process.waitForFinished(bootTimeoutMs)) {
            // A device that ignores SIGTERM is killed and reaped, so that it does not hold its
            // address, but the result stays false.
            process.kill();
            process.waitForFinished();
            return false;
        }
        // Takes in what was written during the shutdown.
        log();
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    // Public because some tests watch the end themselves, with their own time limit or an expected
    // exit code other than 0.
    QProcess process;

private:
    QString collected;
};

// The arguments for a device without a network interface, listening on the given address; more is
// appended behind them.
QStringList onLoopback(const QString &address, const QStringList &more = {})
{
    return QStringList {"--no-interface", "--address", address} + more;
}

struct MbpollResult
{
    // -1 also stands for a client that crashed or had to be killed.
    int exitCode = -1;
    QStringList registers; // the values it printed, e.g. "0xC0A8"
    QString output;
};

// mbpoll, a libmodbus client, with unit identifier 255 and 0-based addresses, once;
// with values it writes them (function 16), else it reads.
MbpollResult mbpoll(const QString &address, const QStringList &options, const QStringList &values = {})
{
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    // The order matters to mbpoll: options first, then the host, then the values to write. "-o 2"
    // limits its wait for an answer to 2 s, well inside the 10 s allowed for the whole run below.
    client.start(QStringLiteral("mbpoll"),
                 QStringList {"-m", "tcp", "-a", "255", "-0", "-1", "-o", "2"} + options + QStringList {address} +
                         values);
    MbpollResult result;
    if (!client.waitForFinished(10000))
        client.kill();
    // After a kill() this waits for the process to be gone, so that exitStatus() tells of the
    // crash and the code becomes -1.
    client.waitForFinished();
    result.exitCode = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
    result.output = QString::fromUtf8(client.readAll());
    // Takes lines such as "[64016]: 0xC0A8" and captures the last word. Each line is matched on
    // its own, and one with further words after the value is left out.
    const QRegularExpression value(QStringLiteral("^\\[\\d+\\]:\\s+(\\S+)$"), QRegularExpression::MultilineOption);
    for (auto match = value.globalMatch(result.output); match.hasNext();)
        result.registers << match.next().captured(1);
    return result;
}

MbpollResult readBlock(const QString &address)
{
    // 64016 is 0xFA10, the start of the block; "4:hex" selects holding registers shown in
    // hexadecimal, the form factoryRegisters has.
    return mbpoll(address, {"-t", "4:hex", "-r", "64016", "-c", "6"});
}

MbpollResult writeBlock(const QString &address, const QStringList &registers)
{
    // No count is given: the number of values decides how many registers are written.
    return mbpoll(address, {"-t", "4:hex", "-r", "64016"}, registers);
}

// Sends request on a new connection and collects what comes back until `expected`
// bytes arrived, the peer closed, or the limit passed.
struct Exchange
{
    QByteArray received;
    // Set only when the peer closes during the wait, not by the socket's own end.
    bool closedByPeer = false;
    // How often data arrived, a lower bound for the number of pieces the peer sent, since TCP may
    // join several.
    int readyReads = 0;
    // From just before the request was written until the wait ended, whatever ended it.
    qint64 elapsedMs = 0;
    QString client; // "127.0.0.1:port", as the simulator's log names it
};

Exchange exchange(const QString &address, const QByteArray &request, int expected, int timeoutMs = replyTimeoutMs)
{
    Exchange result;
    QTcpSocket socket;
    socket.connectToHost(address, modbusPort);
    // A failed connection returns an empty result: no bytes, no client and closedByPeer false. A
    // caller notices it by the missing answer.
    if (!socket.waitForConnected(replyTimeoutMs))
        return result;
    result.client = socket.localAddress().toString() + ":" + QString::number(socket.localPort());
    // The handlers run only while qWaitFor() below processes events. They refer to the local
    // result, which is why they are disconnected before it is returned.
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        ++result.readyReads;
        result.received += socket.readAll();
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { result.closedByPeer = true; });
    QElapsedTimer clock;
    clock.start();
    socket.write(request);
    // The caller compares what arrived; running out of time shows there.
    static_cast<void>(
            QTest::qWaitFor([&] { return result.received.size() >= expected || result.closedByPeer; }, timeoutMs));
    result.elapsedMs = clock.elapsed();
    // Our own close below is no close by the peer.
    QObject::disconnect(&socket, nullptr, nullptr, nullptr);
    return result;
}

// Hexadecimal digits; blanks between the fields are skipped.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The device's answer to a read of the block, on a connection of its own, in hexadecimal.
QByteArray blockReadFrom(const QString &address)
{
    // The size makes the wait end as soon as a whole answer has arrived. A failure gives a shorter
    // or empty text, which then differs in the caller's comparison.
    return exchange(address, readBlockRequest, factoryBlockResponse.size()).received.toHex();
}
} // namespace

// Most tests come as a pair: the _data function fills a table and QtTest calls the test once for
// each row. The frame tests share one device, while the others start a Simulator for themselves,
// which ends with the test function.
class TestSensorSim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void mbpollReadsWritesAndRebootApplies();
    void mbpollSeesExceptions_data();
    void mbpollSeesExceptions();
    void answersFrames_data();
    void answersFrames();
    void closesOnMalformedFrames_data();
    void closesOnMalformedFrames();
    void faultKnobs_data();
    void faultKnobs();
    void powerOffIsPromptAndClean_data();
    void powerOffIsPromptAndClean();
    void bootsWithStoredOrGivenParameters_data();
    void bootsWithStoredOrGivenParameters();
    void refusesBadStateFile_data();
    void refusesBadStateFile();
    void writeThatIsNotKept_data();
    void writeThatIsNotKept();
    void tricklingClientDoesNotDelayAnother();
    void idleClientsDoNotLockOutANewOne();
    void refusesBadOptions_data();
    void refusesBadOptions();

private:
    // Serves all rows of the frame tests and the exception test. Its log keeps growing over them,
    // so a check that counts lines has to name its own client.
    std::unique_ptr<Simulator> framesSimulator;
    // Holds the state files and the pid file, and is deleted with the test object. Files stay from
    // row to row, so tests remove or truncate them first.
    QTemporaryDir scratch;
};

void TestSensorSim::initTestCase()
{
    if (geteuid() != 0)
        QSKIP("the simulated device listens on port 502, which needs root");
    QVERIFY(scratch.isValid());
    // One device for all frame tests: none of them changes its current parameters.
    framesSimulator = std::make_unique<Simulator>(onLoopback(framesAddress));
    QVERIFY2(framesSimulator->waitForBoot(), qPrintable(framesSimulator->log()));
}

void TestSensorSim::cleanupTestCase()
{
    // Null when initTestCase() skipped, since QtTest calls this function even then. The status
    // also shows whether the device outlived all the frames: had it crashed earlier, stop() would
    // return false.
    if (framesSimulator)
        QVERIFY2(framesSimulator->stop(), qPrintable(framesSimulator->log()));
}

void TestSensorSim::mbpollReadsWritesAndRebootApplies()
{
    if (QStandardPaths::findExecutable(QStringLiteral("mbpoll")).isEmpty())
        QSKIP("mbpoll is not installed (scripts/install-deps.sh)");
    const QString state = scratch.filePath(QStringLiteral("mbpoll-state"));
    // Without a state file the device starts from its factory parameters, which the first read
    // expects.
    QFile::remove(state);
    const QStringList newRegisters {"0xC0A8", "0x0114", "0xFFFF", "0xFF00", "0xC0A8", "0x0101"};
    {
        Simulator device(onLoopback(mbpollAddress, {"--state", state}));
        QVERIFY2(device.waitForBoot(), qPrintable(device.log()));

        QCOMPARE(readBlock(mbpollAddress).registers, factoryRegisters);

        const MbpollResult written = writeBlock(mbpollAddress, newRegisters);
        QVERIFY2(written.exitCode == 0 && written.output.contains("Written 6 references"), qPrintable(written.output));
        // Pending only: the device still runs with its factory settings.
        QCOMPARE(readBlock(mbpollAddress).registers, factoryRegisters);
        // The write reaches the state file at once, before any reboot, so it is read here while
        // the device still answers with the old values.
        QFile stateFile(state);
        QVERIFY(stateFile.open(QIODevice::ReadOnly));
        const QString stored = QString::fromUtf8(stateFile.readAll());
        QVERIFY2(stored.contains("address=192.168.1.20\nmask=255.255.255.0\ngateway=192.168.1.1\n"),
                 qPrintable(stored));

        // SIGHUP reboots the device inside the same process. The boot number goes up to 2, and the
        // pending parameters become the current ones.
        device.signal(SIGHUP);
        QVERIFY2(device.waitForBoot(2), qPrintable(device.log()));
        QCOMPARE(readBlock(mbpollAddress).registers, newRegisters);

        // One log line per request served.
        QTRY_COMPARE(device.countInLog("request from "), 4);
        // Of the four requests three are reads, but only the two before the reboot show the
        // factory values.
        QCOMPARE(device.countInLog("function 3 address 0xFA10 quantity 6: read 192.168.0.10 255.255.255.0 "
                                   "192.168.0.2"),
                 2);
        QCOMPARE(device.countInLog("function 16 address 0xFA10 quantity 6: stored pending 192.168.1.20 "
                                   "255.255.255.0 192.168.1.1"),
                 1);
        // The device has to be gone before the next one can listen on the same address, which is
        // also why it lives in a block of its own.
        QVERIFY(device.stop());
    }
    // The state file keeps the written parameters across a restart of the simulator.
    Simulator restarted(onLoopback(mbpollAddress, {"--state", state}));
    // A new process counts its boots from 1 again.
    QVERIFY2(restarted.waitForBoot(), qPrintable(restarted.log()));
    QCOMPARE(readBlock(mbpollAddress).registers, newRegisters);
}

void TestSensorSim::mbpollSeesExceptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("message");

    const QString illegalAddress = QStringLiteral("Illegal data address");
    const QString illegalFunction = QStringLiteral("Illegal function");
    const QStringList read;
    // The block is registers 64016 to 64021. These rows miss it by one on either side, take only
    // part of it, or lie far away; each is refused, as the device reads it only as a whole.
    QTest::newRow("read before the block")
            << QStringList {"-t", "4", "-r", "64015", "-c", "6"} << read << illegalAddress;
    QTest::newRow("read after the block start")
            << QStringList {"-t", "4", "-r", "64017", "-c", "6"} << read << illegalAddress;
    QTest::newRow("read part of the block")
            << QStringList {"-t", "4", "-r", "64016", "-c", "2"} << read << illegalAddress;
    QTest::newRow("read register 0") << QStringList {"-t", "4", "-r", "0", "-c", "6"} << read << illegalAddress;
    // Six values, the right number, so that only the address can be the cause.
    QTest::newRow("write the block's size elsewhere")
            << QStringList {"-t", "4", "-r", "100"} << QStringList {"1", "2", "3", "4", "5", "6"} << illegalAddress;
    // Type 3 makes mbpoll send function 4 and type 0 function 1. The address is right in both
    // rows, so the refusal is about the function.
    QTest::newRow("input registers, function 4")
            << QStringList {"-t", "3", "-r", "64016", "-c", "6"} << read << illegalFunction;
    QTest::newRow("coils, function 1") << QStringList {"-t", "0", "-r", "64016", "-c", "6"} << read << illegalFunction;
}

void TestSensorSim::mbpollSeesExceptions()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, values);
    QFETCH(QString, message);
    if (QStandardPaths::findExecutable(QStringLiteral("mbpoll")).isEmpty())
        QSKIP("mbpoll is not installed (scripts/install-deps.sh)");

    // Uses the shared device: every row is refused, so its parameters stay as they are.
    const MbpollResult result = mbpoll(framesAddress, options, values);
    // The message is required as well, because a crashed or killed mbpoll also has an exit code
    // other than 0.
    QVERIFY2(result.exitCode != 0 && result.output.contains(message), qPrintable(result.output));
}

void TestSensorSim::answersFrames_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("response");
    // How many requests the row sends, and so how many log lines it must cause.
    QTest::addColumn<int>("requests");

    // MBAP header (transaction, protocol, length, unit), function code, data. Rows with
    // two requests on one connection check that the next request is found after the first.
    QTest::newRow("read the block") << readBlockRequest << factoryBlockResponse << 1;
    QTest::newRow("transaction and unit are echoed")
            << hex("beef 0000 0006 07 03 fa10 0006") << hex("beef 0000 000f 07 03 0c c0a8000a ffffff00 c0a80002") << 1;
    // The length 0x13 is 19: unit, function, address (2), quantity (2), byte count and 12 data
    // bytes. The values become pending only, and this device is never rebooted, so the later rows
    // still read the factory block.
    QTest::newRow("write the block, then read: still the current parameters")
            << hex("0002 0000 0013 ff 10 fa1000060c c0a80114ffffff00c0a80101") + readBlockRequest
            << hex("0002 0000 0006 ff 10 fa100006") + factoryBlockResponse << 2;
    // An exception carries the function with its top bit set, 0x03 becoming 0x83, and then the
    // code: here 2, illegal data address.
    QTest::newRow("read part of the block")
            << hex("0001 0000 0006 ff 03 fa100002") << hex("0001 0000 0003 ff 83 02") << 1;
    QTest::newRow("read from one before the block")
            << hex("0001 0000 0006 ff 03 fa0f0006") << hex("0001 0000 0003 ff 83 02") << 1;
    QTest::newRow("read from one after the block start")
            << hex("0001 0000 0006 ff 03 fa110006") << hex("0001 0000 0003 ff 83 02") << 1;
    // Seven is a quantity the protocol allows, so the fault lies in the address range and the code
    // is 2. The next two rows, 0 and 126, fall outside the protocol's 1 to 125 and get code 3,
    // illegal data value. As 126 registers would overrun the block too, the quantity has to be
    // checked before the range.
    QTest::newRow("read 7 registers") << hex("0001 0000 0006 ff 03 fa100007") << hex("0001 0000 0003 ff 83 02") << 1;
    QTest::newRow("read 0 registers") << hex("0001 0000 0006 ff 03 fa100000") << hex("0001 0000 0003 ff 83 03") << 1;
    QTest::newRow("read 126 registers") << hex("0001 0000 0006 ff 03 fa10007e") << hex("0001 0000 0003 ff 83 03") << 1;
    QTest::newRow("write part of the block")
            << hex("0001 0000 000b ff 10 fa10000204c0a80114") << hex("0001 0000 0003 ff 90 02") << 1;
    QTest::newRow("write the block's size elsewhere")
            << hex("0001 0000 0013 ff 10 00000006 0c c0a80114ffffff00c0a80101") << hex("0001 0000 0003 ff 90 02") << 1;
    // Byte count and data agree on 10 bytes and the length field fits them, but six registers need
    // 12.
    QTest::newRow("write with a byte count that does not match")
            << hex("0001 0000 0011 ff 10 fa100006 0a c0a80114ffffff00c0a8") << hex("0001 0000 0003 ff 90 03") << 1;
    // ff00ff00 is 255.0.255.0. Address and size are right in this row and the next two, so the
    // refusal comes from the values themselves.
    QTest::newRow("write a mask with a hole")
            << hex("0001 0000 0013 ff 10 fa1000060c c0a80114ff00ff00c0a80101") << hex("0001 0000 0003 ff 90 03") << 1;
    QTest::newRow("write the address 0.0.0.0")
            << hex("0001 0000 0013 ff 10 fa1000060c 00000000ffffff00c0a80101") << hex("0001 0000 0003 ff 90 03") << 1;
    // e0000001 is 224.0.0.1.
    QTest::newRow("write a multicast address")
            << hex("0001 0000 0013 ff 10 fa1000060c e0000001ffffff00c0a80101") << hex("0001 0000 0003 ff 90 03") << 1;
    QTest::newRow("function 4 on the block")
            << hex("0001 0000 0006 ff 04 fa100006") << hex("0001 0000 0003 ff 84 01") << 1;
    QTest::newRow("function 6 on the block")
            << hex("0001 0000 0006 ff 06 fa10c0a8") << hex("0001 0000 0003 ff 86 01") << 1;
    // A well-formed request to read and write registers (0x17 is 23), refused for its function
    // alone with 0x97 and code 1.
    QTest::newRow("function 23 on the block")
            << hex("0001 0000 000f ff 17 fa100006fa10000204c0a80114") << hex("0001 0000 0003 ff 97 01") << 1;
    // The device does not know how long such a request is, so it has to go by the length field: 5
    // is unit, function and three data bytes. If it left those three unread, it would take them
    // for the start of the next request.
    QTest::newRow("unknown function with data, then read")
            << hex("0003 0000 0005 ff 41 010203") + readBlockRequest
            << hex("0003 0000 0003 ff c1 01") + factoryBlockResponse << 2;
    // The length 8 covers two bytes more than a read has. They must be consumed with the refused
    // request, or the read that follows would start two bytes early.
    QTest::newRow("read with a length field too long, then read")
            << hex("0004 0000 0008 ff 03 fa1000060000") + readBlockRequest
            << hex("0004 0000 0003 ff 83 03") + factoryBlockResponse << 2;
}

void TestSensorSim::answersFrames()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, response);
    QFETCH(int, requests);

    const Exchange result = exchange(framesAddress, request, response.size());
    // Compared as hexadecimal text so that a failure shows readable bytes.
    QCOMPARE(result.received.toHex(), response.toHex());
    // A refused request must not cost the client its connection.
    QVERIFY(!result.closedByPeer);
    // One log line per request served.
    QTRY_COMPARE(framesSimulator->countInLog("request from " + result.client + " "), requests);
}

void TestSensorSim::closesOnMalformedFrames_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("reason");

    QTest::newRow("protocol identifier 1")
            << hex("0001 0001 0006 ff 03 fa100006") << QStringLiteral("protocol identifier 1");
    // 4 leaves room for unit, function and two bytes, but a read needs an address and a quantity,
    // which makes 6.
    QTest::newRow("length field shorter than the request")
            << hex("0001 0000 0004 ff 03 fa100006") << QStringLiteral("length field 4");
    QTest::newRow("length field beyond any frame") << hex("0001 0000 0100 ff 41") << QStringLiteral("length field 256");
    // The byte count ff announces 255 data bytes after 13 bytes of header and fields, 268 in all,
    // while a Modbus TCP frame ends at 260. Only 253 bytes are sent, so the device has to refuse
    // by the announced size and not wait for the rest.
    QTest::newRow("byte count beyond any frame")
            << hex("0001 0000 00ff ff 10 fa100006ff") + QByteArray(240, '\0') << QStringLiteral("too long");
    // Three of the six bytes announced by the length field arrive and the client then stays
    // silent, so it is the device's own time limit that ends the connection.
    QTest::newRow("frame that stops half way") << hex("0001 0000 0006 ff 03 fa") << QStringLiteral("incomplete frame");
    QTest::newRow("unknown function whose data stops half way")
            << hex("0001 0000 0008 ff 41") << QStringLiteral("incomplete frame");
}

void TestSensorSim::closesOnMalformedFrames()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, reason);

    // One expected byte means that any answer at all ends the wait, and the check for the close
    // then fails.
    const Exchange result = exchange(framesAddress, request, 1);
    QVERIFY(result.closedByPeer);
    QCOMPARE(result.received.toHex(), QByteArray());
    // The log of the shared device is long by now, so a failure prints just its last 400
    // characters.
    QTRY_VERIFY2(framesSimulator->log().contains(" ended: " + reason) || framesSimulator->log().contains(reason),
                 qPrintable(framesSimulator->log().right(400)));
    // The device keeps serving.
    QCOMPARE(blockReadFrom(framesAddress), factoryBlockResponse.toHex());
}

void TestSensorSim::faultKnobs_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<bool>("closed");
    // Lower bounds only: a slow machine may take longer, but an answer that comes sooner shows
    // that the option had no effect.
    QTest::addColumn<int>("minElapsedMs");
    QTest::addColumn<int>("minReadyReads");

    // The answer is complete and correct, just 400 ms late, well within the 3 s that exchange()
    // waits.
    QTest::newRow("late") << QStringList {"--delay-ms", "400"} << factoryBlockResponse << false << 400 << 1;
    // 21 bytes 10 ms apart: the client sees them arrive in several pieces.
    QTest::newRow("byte by byte") << QStringList {"--byte-by-byte"} << factoryBlockResponse << false << 150 << 3;
    // Ten of the 21 bytes: the header with the unit, function, byte count and the first data byte,
    // and then the device closes.
    QTest::newRow("close mid-frame") << QStringList {"--close-mid-frame"} << factoryBlockResponse.left(10) << true << 0
                                     << 1;
    QTest::newRow("exception 4") << QStringList {"--exception", "4"} << hex("0001 0000 0003 ff 83 04") << false << 0
                                 << 1;
    QTest::newRow("exception 11") << QStringList {"--exception", "11"} << hex("0001 0000 0003 ff 83 0b") << false << 0
                                  << 1;
}

void TestSensorSim::faultKnobs()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, response);
    QFETCH(bool, closed);
    QFETCH(int, minElapsedMs);
    QFETCH(int, minReadyReads);

    Simulator device(onLoopback(knobsAddress, options));
    QVERIFY2(device.waitForBoot(), qPrintable(device.log()));
    // Waits for the size of a normal answer in every row. An exception has only 9 bytes and leaves
    // the connection open, so those rows run the full 3 s and would also show surplus bytes; the
    // row cut short ends with the close.
    const Exchange result = exchange(knobsAddress, readBlockRequest, factoryBlockResponse.size());
    QCOMPARE(result.received.toHex(), response.toHex());
    QCOMPARE(result.closedByPeer, closed);
    QVERIFY2(result.elapsedMs >= minElapsedMs, qPrintable(QString::number(result.elapsedMs)));
    QVERIFY2(result.readyReads >= minReadyReads, qPrintable(QString::number(result.readyReads)));
    QVERIFY(device.stop());
}

void TestSensorSim::powerOffIsPromptAndClean_data()
{
    QTest::addColumn<QStringList>("options");
    // Empty for a client that connects and sends nothing.
    QTest::addColumn<QByteArray>("request");

    QTest::newRow("idle client connected") << QStringList() << QByteArray();
    // The delay of 60 s is far beyond the 3 s allowed below, so the device has to break off its
    // wait in order to pass.
    QTest::newRow("while answering late") << QStringList {"--delay-ms", "60000"} << readBlockRequest;
}

void TestSensorSim::powerOffIsPromptAndClean()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, request);

    const QString pidFile = scratch.filePath(QStringLiteral("sim.pid"));
    Simulator device(onLoopback(signalsAddress, QStringList {"--pid-file", pidFile} + options));
    QVERIFY2(device.waitForBoot(), qPrintable(device.log()));
    QFile pid(pidFile);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    // The file must name the simulator's own process, as anyone who signals it through the file
    // relies on that.
    QCOMPARE(pid.readAll().trimmed().toLongLong(), device.process.processId());

    QTcpSocket client;
    client.connectToHost(signalsAddress, modbusPort);
    QVERIFY(client.waitForConnected(replyTimeoutMs));
    // A connection can be established by the kernel before the device has accepted it. The log
    // line shows that the device really has this client when the signal comes.
    QTRY_VERIFY(device.log().contains("connection from"));
    if (!request.isEmpty()) {
        client.write(request);
        // Likewise the signal must find the device already in its delay, not still reading the
        // request.
        QTRY_VERIFY(device.log().contains("request from"));
    }
    device.signal(SIGTERM);
    // Waits here and not through stop(), which allows 5 s and kills the process afterwards.
    QVERIFY(device.process.waitForFinished(replyTimeoutMs));
    QCOMPARE(device.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(device.process.exitCode(), 0);
    QVERIFY(device.log().contains("powered off"));
    // A pid file left behind would name a process that no longer exists.
    QVERIFY(!QFile::exists(pidFile));
}

void TestSensorSim::bootsWithStoredOrGivenParameters_data()
{
    QTest::addColumn<QByteArray>("stateFile"); // empty: there is none
    QTest::addColumn<QByteArray>("block");

    // A device fresh from the factory boots with what --parameters gives.
    QTest::newRow("no state file") << QByteArray() << hex("7f000018 ff000000 00000000");
    QTest::newRow("state file written by hand")
            << QByteArray("# written by hand\naddress = 10.1.2.3\nmask=255.255.0.0\n\ngateway=10.1.0.1\n")
            << hex("0a010203 ffff0000 0a010001");
}

void TestSensorSim::bootsWithStoredOrGivenParameters()
{
    QFETCH(QByteArray, stateFile);
    QFETCH(QByteArray, block);

    const QString state = scratch.filePath(QStringLiteral("given-state"));
    QFile file(state);
    // The rows share one path, so what an earlier row left has to go, above all for the row that
    // wants no file.
    file.remove();
    if (!stateFile.isEmpty()) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(stateFile);
        file.close();
    }
    // Both rows pass --parameters. They count when there is no state file; otherwise the file
    // wins, as the second row shows.
    Simulator device(onLoopback(stateAddress, {"--state", state, "--parameters", "127.0.0.24,255.0.0.0,0.0.0.0"}));
    QVERIFY2(device.waitForBoot(), qPrintable(device.log()));
    QCOMPARE(blockReadFrom(stateAddress), (hex("0001 0000 000f ff 03 0c") + block).toHex());
}

void TestSensorSim::refusesBadStateFile_data()
{
    QTest::addColumn<QByteArray>("content");
    // A text the log must contain: the number of the offending line, or what is wrong with the set
    // as a whole.
    QTest::addColumn<QString>("reason");

    QTest::newRow("not an address") << QByteArray("address=192.168.0\nmask=255.255.255.0\ngateway=192.168.0.2\n")
                                    << QStringLiteral("line 1");
    QTest::newRow("unknown key") << QByteArray("address=192.168.0.9\nnetmask=255.255.255.0\ngateway=192.168.0.2\n")
                                 << QStringLiteral("line 2");
    QTest::newRow("key twice") << QByteArray("address=192.168.0.9\naddress=192.168.0.8\nmask=255.255.255.0\n")
                               << QStringLiteral("line 2");
    QTest::newRow("gateway missing") << QByteArray("address=192.168.0.9\nmask=255.255.255.0\n")
                                     << QStringLiteral("gateway= is missing");
    QTest::newRow("mask with a hole") << QByteArray("address=192.168.0.9\nmask=255.0.255.0\ngateway=192.168.0.2\n")
                                      << QStringLiteral("not a contiguous");
    // The size is given because the data holds a zero byte, at which the text would otherwise end:
    // 4 bytes and the 7 letters of "address" make 11.
    QTest::newRow("binary") << QByteArray("\x01\x02\xff\0address", 11) << QStringLiteral("line 1");
}

void TestSensorSim::refusesBadStateFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);

    const QString state = scratch.filePath(QStringLiteral("bad-state"));
    QFile file(state);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    Simulator device(onLoopback(stateAddress, {"--state", state}));
    QVERIFY(device.process.waitForFinished(bootTimeoutMs));
    // 1 stands for a start that failed with valid options; bad options end with 2, see
    // refusesBadOptions().
    QCOMPARE(device.process.exitCode(), 1);
    const QString log = device.log();
    QVERIFY2(log.contains("cannot start: state file") && log.contains(reason), qPrintable(log));
    // The file stays as it was, for whoever wants to look at it.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
}

void TestSensorSim::writeThatIsNotKept_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QString>("logged");

    // The folder does not exist, which does not hinder the boot, since a missing state file means
    // a device fresh from the factory. Only the write fails, with code 4, server device failure.
    QTest::newRow("state file cannot be written")
            << QStringLiteral("no-such-folder/state") << QStringList() << hex("0002 0000 0003 ff 90 04")
            << QStringLiteral("server device failure");
    // Answered as stored, yet forgotten: a device that comes back with its old parameters.
    QTest::newRow("--ignore-writes") << QStringLiteral("ignoring-state") << QStringList {"--ignore-writes"}
                                     << hex("0002 0000 0006 ff 10 fa100006")
                                     << QStringLiteral("ignored 192.168.1.20 255.255.255.0 192.168.1.1 "
                                                       "(--ignore-writes), pending stays 192.168.0.10");
}

void TestSensorSim::writeThatIsNotKept()
{
    QFETCH(QString, state);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, response);
    QFETCH(QString, logged);

    const QString statePath = scratch.filePath(state);
    QFile::remove(statePath);
    Simulator device(onLoopback(stateAddress, QStringList {"--state", statePath} + options));
    QVERIFY2(device.waitForBoot(), qPrintable(device.log()));
    const QByteArray write = hex("0002 0000 0013 ff 10 fa1000060c c0a80114ffffff00c0a80101");
    QCOMPARE(exchange(stateAddress, write, response.size()).received.toHex(), response.toHex());
    QTRY_VERIFY2(device.log().contains(logged), qPrintable(device.log()));
    // Nothing stored: a reboot brings the same parameters back.
    device.signal(SIGHUP);
    // Without this reboot the check would prove nothing: even a write that was kept leaves the
    // current parameters alone until then.
    QVERIFY2(device.waitForBoot(2), qPrintable(device.log()));
    QCOMPARE(blockReadFrom(stateAddress), factoryBlockResponse.toHex());
    // Neither the failed write nor the ignored one may leave a file, or a later start would read
    // parameters from it.
    QVERIFY(!QFile::exists(statePath));
}

void TestSensorSim::tricklingClientDoesNotDelayAnother()
{
    Simulator device(onLoopback(clientsAddress));
    QVERIFY2(device.waitForBoot(), qPrintable(device.log()));

    // One client sends its request a byte every 450 ms, just within the device's 500 ms
    // limit inside a frame: about 5 s for the whole request.
    QTcpSocket trickler;
    QByteArray tricklerReceived;
    connect(&trickler, &QTcpSocket::readyRead, [&] { tricklerReceived += trickler.readAll(); });
    trickler.connectToHost(clientsAddress, modbusPort);
    QVERIFY(trickler.waitForConnected(replyTimeoutMs));
    int sent = 0;
    // Fires only while events are processed, so the trickle goes on during the waits below,
    // including the one inside exchange().
    QTimer pace;
    pace.setInterval(450);
    connect(&pace, &QTimer::timeout, [&] {
        // sent is the index of the next byte and, once raised, the number of bytes sent. At 12 the
        // request is complete and the timer stops.
        trickler.write(readBlockRequest.mid(sent++, 1));
        if (sent == readBlockRequest.size())
            pace.stop();
    });
    // The first byte goes out at once and the other 11 follow at 450 ms each, which makes 4.95 s.
    trickler.write(readBlockRequest.left(1));
    sent = 1;
    pace.start();
    // Makes sure that the device holds the slow client before the second one connects.
    QTRY_VERIFY(device.log().contains("connection from"));

    // Meanwhile another client reads at once. Served one after the other, it waited
    // until the trickler's request was complete.
    const Exchange prompt = exchange(clientsAddress, readBlockRequest, factoryBlockResponse.size());
    QCOMPARE(prompt.received.toHex(), factoryBlockResponse.toHex());
    // Well below the 5 s of the trickle, yet with room for a slow machine.
    QVERIFY2(prompt.elapsedMs < 1000, qPrintable(QString::number(prompt.elapsedMs)));
    // Guards the test itself: if all 12 bytes had been sent by now, the quick answer would not
    // show that the two were served side by side.
    QVERIFY2(sent < readBlockRequest.size(), "the trickle ended before the other client was served");

    // The trickler is served as well, once its request is complete.
    QTRY_COMPARE_WITH_TIMEOUT(tricklerReceived.toHex(), factoryBlockResponse.toHex(), 10000);
}

void TestSensorSim::idleClientsDoNotLockOutANewOne()
{
    Simulator device(onLoopback(clientsAddress));
    QVERIFY2(device.waitForBoot(), qPrintable(device.log()));

    // Every place taken by a client that connects and never asks.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // The log line for a connection that ended also contains "connection from", so a count that
    // equals the number of clients shows as well that none has been dropped so far.
    for (int place = 0; place < clientPlaces; ++place) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(clientsAddress, modbusPort);
        QVERIFY(idle.back()->waitForConnected(replyTimeoutMs));
        // One after another, so that the first is the one idle longest.
        QTRY_COMPARE(device.countInLog("connection from"), place + 1);
    }
    // The name is taken now, since a socket forgets its local address and port once it is
    // disconnected.
    const QTcpSocket &first = *idle.front();
    const QString firstClient = first.localAddress().toString() + ":" + QString::number(first.localPort());

    // A new client is served at once; the one idle longest gives up its place.
    const Exchange newcomer = exchange(clientsAddress, readBlockRequest, factoryBlockResponse.size());
    QCOMPARE(newcomer.received.toHex(), factoryBlockResponse.toHex());
    QVERIFY(!newcomer.closedByPeer);
    // Retried because the socket learns of the close only when events are processed.
    QTRY_VERIFY(idle.front()->state() == QAbstractSocket::UnconnectedState);
    QVERIFY2(device.log().contains("connection from " + firstClient + " ended: dropped for a new client"),
             qPrintable(device.log()));
    // Exactly one client had to go; the 15 that came after it keep their connections.
    for (std::size_t place = 1; place < idle.size(); ++place)
        QCOMPARE(idle.at(place)->state(), QAbstractSocket::ConnectedState);
}

void TestSensorSim::refusesBadOptions_data()
{
    QTest::addColumn<QStringList>("arguments");

    // The first five rows get the choice of interface or address wrong, so they spell out all
    // their arguments. The others start from a valid command line and add one mistake, which must
    // be the cause of the refusal.
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("interface and no interface") << QStringList {"--interface", "lo", "--no-interface"};
    QTest::newRow("no interface without address") << QStringList {"--no-interface"};
    QTest::newRow("address with interface") << QStringList {"--interface", "lo", "--address", "127.0.0.24"};
    QTest::newRow("address not dotted") << QStringList {"--no-interface", "--address", "127.1"};
    // 0 and 256 lie just outside what an exception code of one byte, other than zero, can hold.
    QTest::newRow("exception 0") << onLoopback(stateAddress, {"--exception", "0"});
    QTest::newRow("exception 256") << onLoopback(stateAddress, {"--exception", "256"});
    QTest::newRow("negative delay") << onLoopback(stateAddress, {"--delay-ms", "-1"});
    QTest::newRow("delay with unit") << onLoopback(stateAddress, {"--delay-ms", "5s"});
    // The gateway is missing, the third of the three parts.
    QTest::newRow("two parameters") << onLoopback(stateAddress, {"--parameters", "10.0.0.1,255.0.0.0"});
    QTest::newRow("unusable parameters") << onLoopback(stateAddress, {"--parameters", "0.0.0.0,255.0.0.0,0.0.0.0"});
    QTest::newRow("unknown option") << onLoopback(stateAddress, {"--reboot-every", "5"});
    QTest::newRow("stray argument") << onLoopback(stateAddress, {"now"});
}

void TestSensorSim::refusesBadOptions()
{
    QFETCH(QStringList, arguments);

    Simulator device(arguments);
    QVERIFY(device.process.waitForFinished(bootTimeoutMs));
    // 2 sets a wrong command line apart from a start that failed, which ends with 1.
    QCOMPARE(device.process.exitCode(), 2);
    QVERIFY2(device.log().contains("Try sensor-sim --help"), qPrintable(device.log()));
}

// Needs no display, but still provides the event loop that the sockets, timers and retried checks
// depend on.
QTEST_GUILESS_MAIN(TestSensorSim)
#include "tst_sensorsim.moc"
