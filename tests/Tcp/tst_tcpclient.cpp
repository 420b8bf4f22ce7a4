/*
 * Checks a Tcpclient against a real QTcpServer on a loopback address, by its return values, its
 * log lines and the messages that reach a receiver. Most tests follow one path: the client opens,
 * the test accepts the other end as a peer, and bytes are exchanged through blocking calls in one
 * thread. That works because the kernel completes the connection and holds the data while neither
 * side runs an event loop. One test moves the client's calls into a second thread, and the last
 * two go through the form.
 */
#include "logcapture.h"
#include "messagereceiver.h"
#include "tcpclient.h"
#include "tcpclientform.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBrowser>
#include <QThread>
#include <QtTest>

#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace {
// This test's own loopback addresses: the peer listens on the first, nothing on the second.
const QString peerAddress = QStringLiteral("127.0.0.4");
const QString silentAddress = QStringLiteral("127.0.0.7");
constexpr int silentPort = 502;
constexpr int openTimeoutMs = 3000;

// Tests compare the receiver's whole list with these, so an additional, missing or misordered
// report fails just as a wrong text does.
const MessageReceiver::Message openFailed(0, QStringLiteral("Cannot open TCP connection"));
const MessageReceiver::Message sendFailed(0, QStringLiteral("Cannot send data over TCP connection"));
const MessageReceiver::Message readFailed(0, QStringLiteral("Cannot receive data over TCP connection"));

// The socket's own thread. It runs the jobs handed to it one at a time, each to
// its end before the caller goes on. The hand-over uses a standard mutex and
// condition variable, which the thread checker follows; a call queued through
// Qt's event loop it could not, since Qt is not built for it.
class SocketThread : public QThread
{
public:
    // The flag is set under the mutex so that run() cannot miss it between testing its condition
    // and falling asleep. The lock must be released before wait(), because run() needs the mutex
    // to wake up and return. Joining here keeps the members alive until the thread has stopped
    // using them.
    ~SocketThread() override
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        wait();
    }

    // Returns only after run() has emptied pending, so a job may safely capture the caller's
    // locals by reference and its results can be read straight afterwards. Waiting on the
    // condition variable gives up the mutex, which lets the thread take the job. Calling this from
    // inside a job would deadlock, since the mutex is held while a job runs.
    void runHere(const std::function<void()> &job)
    {
        std::unique_lock<std::mutex> lock(mutex);
        pending = job;
        changed.notify_all();
        changed.wait(lock, [this] { return !pending; });
    }

protected:
    // Runs no Qt event loop, so a socket used here advances only within the blocking calls of a
    // job. The wait tests its condition before sleeping, so a job handed over before the thread
    // got this far is still found.
    void run() override
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stopping || pending; });
            if (stopping)
                return;
            pending();
            // Emptying pending is what tells runHere() that the job is done, so it must come after
            // the call. Both sides sleep on the same condition variable, each with its own
            // condition.
            pending = nullptr;
            changed.notify_all();
        }
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> pending;
    bool stopping = false;
};
} // namespace

class TestTcpclient : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function and also around each row of a
    // data-driven one, so no messages carry over.
    void init();
    void cleanup();

    void openWhereNothingListensFails();
    void openRefusesWhatIsNotANumericAddress_data();
    void openRefusesWhatIsNotANumericAddress();
    void openSendReadClose();
    void shortOpenConnects();
    void sendAndReadWithoutConnectionFail_data();
    void sendAndReadWithoutConnectionFail();
    void sendAfterFailedOpenFails();
    void readWithNothingSentGivesUpSilently();
    void readReturnsWaitingBytesAtOnce();
    void replyLongerThanBufferSplitsAcrossReads();
    void dataSentBeforePeerClosedIsStillRead();
    void clientWithoutParentOnlyLogs();
    void socketLivesInItsThread();
    void formHoldsItsWidgets();
    void formDrivesTheClient();

private:
    // Accepts the connection that the client just opened; the kernel has queued it.
    QTcpSocket *acceptPeer();
    QByteArray receiveAtPeer(QTcpSocket *peer, int size);

    QTcpServer server;
    // Clients are given this as a plain pointer. They are locals of their test and thus gone
    // before cleanup() frees it.
    std::unique_ptr<MessageReceiver> receiver;
};

// No port is given, so the system picks a free one; tests must ask serverPort() for it.
void TestTcpclient::init()
{
    QVERIFY2(server.listen(QHostAddress(peerAddress)), qPrintable(server.errorString()));
    receiver = std::make_unique<MessageReceiver>();
}

void TestTcpclient::cleanup()
{
    server.close();
    receiver.reset();
}

// The server may already have taken the connection from the kernel, and waiting would then be for
// another one, so its list is checked first. Returns null after the timeout. The socket is a child
// of the server, so callers must not delete it.
QTcpSocket *TestTcpclient::acceptPeer()
{
    if (!server.hasPendingConnections() && !server.waitForNewConnection(openTimeoutMs))
        return nullptr;
    return server.nextPendingConnection();
}

// TCP may deliver the bytes in pieces, so this collects until size is reached or one wait fails.
// The time limit starts anew with each wait. A short result is returned as it is and shows up in
// the caller's comparison.
QByteArray TestTcpclient::receiveAtPeer(QTcpSocket *peer, int size)
{
    QByteArray received;
    while (received.size() < size && (peer->bytesAvailable() > 0 || peer->waitForReadyRead(openTimeoutMs)))
        received += peer->readAll();
    return received;
}

// The kernel refuses a connection to a port without a listener at once, so the expected error is a
// refusal and not a timeout.
void TestTcpclient::openWhereNothingListensFails()
{
    Tcpclient client(nullptr, receiver.get());
    LogCapture log;

    QVERIFY(!client.open(silentAddress, silentPort, openTimeoutMs));

    QCOMPARE(log.lines(),
             QStringList({"[TCPCLIENT] Connected to \"127.0.0.7\" : 502 false",
                          "[TCPCLIENT] Socket error QAbstractSocket::ConnectionRefusedError"}));
    QCOMPARE(receiver->messages, QList<MessageReceiver::Message>({openFailed}));
}

void TestTcpclient::openRefusesWhatIsNotANumericAddress_data()
{
    QTest::addColumn<QString>("addressText");
    QTest::newRow("host name") << "localhost";
    QTest::newRow("qualified name") << "device.example";
    QTest::newRow("empty") << "";
    QTest::newRow("octet out of range") << "127.0.0.256";
    QTest::newRow("address with port") << "127.0.0.4:502";
}

void TestTcpclient::openRefusesWhatIsNotANumericAddress()
{
    QFETCH(QString, addressText);
    Tcpclient client(nullptr, receiver.get());
    LogCapture log;

    QVERIFY(!client.open(addressText, static_cast<int>(server.serverPort()), openTimeoutMs));

    // The fresh socket's error code shows that no connection was even attempted.
    const QString quoted = QLatin1Char('"') + addressText + QLatin1Char('"');
    QCOMPARE(log.lines(),
             QStringList({QStringLiteral("[TCPCLIENT] Connected to %1 : %2 false").arg(quoted).arg(server.serverPort()),
                          "[TCPCLIENT] Socket error QAbstractSocket::UnknownSocketError"}));
    QCOMPARE(receiver->messages, QList<MessageReceiver::Message>({openFailed}));
    // A timeout of 0 only polls: the port asked for is the listening one, so an attempt that got
    // through would show here.
    QVERIFY(!server.waitForNewConnection(0));
}

void TestTcpclient::openSendReadClose()
{
    Tcpclient client(nullptr, receiver.get());
    LogCapture log;

    QVERIFY(client.open(peerAddress, static_cast<int>(server.serverPort()), openTimeoutMs));
    QTcpSocket *peer = acceptPeer();
    QVERIFY(peer);

    // These 12 bytes begin with five zeros, so a send that stopped at a zero byte would be
    // noticed.
    const QByteArray request = QByteArray::fromHex("000000000006ff03fa100006");
    QCOMPARE(client.send(request), qint64(request.size()));
    QCOMPARE(receiveAtPeer(peer, request.size()), request);

    peer->write("answer");
    // write() only fills Qt's own buffer. With no event loop running, this wait is what passes the
    // bytes to the kernel; without it the client's blocking read would wait in vain.
    QVERIFY(peer->waitForBytesWritten(openTimeoutMs));
    std::array<char, 16> buffer {};
    // The buffer has room for 16 bytes, yet the read must return with the 6 that came and not wait
    // for more.
    QCOMPARE(client.read(buffer.data(), buffer.size(), openTimeoutMs), qint64(6));
    QCOMPARE(QByteArray(buffer.data(), 6), QByteArray("answer"));

    client.close();
    // The state is tested first because waitForDisconnected() returns false on a socket that is
    // already unconnected.
    QVERIFY(peer->state() == QAbstractSocket::UnconnectedState || peer->waitForDisconnected(openTimeoutMs));
    QCOMPARE(client.send(request), qint64(-1));

    // Only the first two lines are compared, as the send after the close logs a failure of its
    // own.
    QCOMPARE(log.lines().mid(0, 2),
             QStringList({QStringLiteral("[TCPCLIENT] Connected to \"127.0.0.4\" : %1 true").arg(server.serverPort()),
                          "[TCPCLIENT] Connection closed"}));
    QCOMPARE(receiver->messages, QList<MessageReceiver::Message>({sendFailed}));
}

// Leaves out the timeout, as the form does, so the default must be enough for a loopback
// connection.
void TestTcpclient::shortOpenConnects()
{
    Tcpclient client(nullptr, receiver.get());
    QVERIFY(client.open(peerAddress, static_cast<int>(server.serverPort())));
    QVERIFY(acceptPeer());
    QVERIFY(receiver->messages.isEmpty());
}

void TestTcpclient::sendAndReadWithoutConnectionFail_data()
{
    QTest::addColumn<bool>("openedAndClosed");
    QTest::newRow("before open") << false;
    QTest::newRow("after close") << true;
}

void TestTcpclient::sendAndReadWithoutConnectionFail()
{
    QFETCH(bool, openedAndClosed);
    Tcpclient client(nullptr, receiver.get());
    if (openedAndClosed) {
        QVERIFY(client.open(peerAddress, static_cast<int>(server.serverPort()), openTimeoutMs));
        client.close();
    }
    // Created after the open and close, so that their lines stay out of the exact comparison
    // below.
    LogCapture log;

    std::array<char, 4> buffer {};
    QCOMPARE(client.send("x"), qint64(-1));
    QCOMPARE(client.read(buffer.data(), buffer.size(), openTimeoutMs), qint64(-1));

    QCOMPARE(log.lines(), QStringList({"[TCPCLIENT] Data send failed", "[TCPCLIENT] Data read failed"}));
    QCOMPARE(receiver->messages, QList<MessageReceiver::Message>({sendFailed, readFailed}));
}

// A failed open must leave the client in a state where a send fails cleanly, with a report of its
// own after that of the open.
void TestTcpclient::sendAfterFailedOpenFails()
{
    Tcpclient client(nullptr, receiver.get());
    QVERIFY(!client.open(silentAddress, silentPort, openTimeoutMs));
    LogCapture log;

    QCOMPARE(client.send("x"), qint64(-1));

    QCOMPARE(log.lines(), QStringList({"[TCPCLIENT] Data send failed"}));
    QCOMPARE(receiver->messages, QList<MessageReceiver::Message>({openFailed, sendFailed}));
}

// Silence from the peer gives -1, the same value as a missing connection, but without a log line
// or message.
void TestTcpclient::readWithNothingSentGivesUpSilently()
{
    constexpr int readTimeoutMs = 300;
    Tcpclient client(nullptr, receiver.get());
    QVERIFY(client.open(peerAddress, static_cast<int>(server.serverPort()), openTimeoutMs));
    QVERIFY(acceptPeer());
    LogCapture log;

    std::array<char, 4> buffer {};
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(client.read(buffer.data(), buffer.size(), readTimeoutMs), qint64(-1));

    // Allows for a timer that fires slightly early: 290 ms passes, 280 ms does not.
    QVERIFY2(timer.elapsed() >= readTimeoutMs - 10, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(log.lines().isEmpty());
    QVERIFY(receiver->messages.isEmpty());
}

void TestTcpclient::readReturnsWaitingBytesAtOnce()
{
    Tcpclient client(nullptr, receiver.get());
    QVERIFY(client.open(peerAddress, static_cast<int>(server.serverPort()), openTimeoutMs));
    QTcpSocket *peer = acceptPeer();
    QVERIFY(peer);
    peer->write("ready");
    QVERIFY(peer->waitForBytesWritten(openTimeoutMs));

    // A read that waited for new data would sit out the whole minute.
    std::array<char, 8> buffer {};
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(client.read(buffer.data(), buffer.size(), 60000), qint64(5));
    QVERIFY(timer.elapsed() < 5000);
    QCOMPARE(QByteArray(buffer.data(), 5), QByteArray("ready"));
}

// Ten bytes meet a capacity of four, so the first read takes "0123" and the second must deliver
// the other six, though the peer sends nothing more.
void TestTcpclient::replyLongerThanBufferSplitsAcrossReads()
{
    Tcpclient client(nullptr, receiver.get());
    QVERIFY(client.open(peerAddress, static_cast<int>(server.serverPort()), openTimeoutMs));
    QTcpSocket *peer = acceptPeer();
    QVERIFY(peer);
    peer->write("0123456789");
    QVERIFY(peer->waitForBytesWritten(openTimeoutMs));

    // One byte beyond the capacity must stay untouched.
    std::array<char, 5> buffer {'-', '-', '-', '-', '#'};
    QCOMPARE(client.read(buffer.data(), 4, openTimeoutMs), qint64(4));
    QCOMPARE(QByteArray(buffer.data(), 5), QByteArray("0123#"));

    std::array<char, 16> rest {};
    QCOMPARE(client.read(rest.data(), rest.size(), openTimeoutMs), qint64(6));
    QCOMPARE(QByteArray(rest.data(), 6), QByteArray("456789"));
}

void TestTcpclient::dataSentBeforePeerClosedIsStillRead()
{
    Tcpclient client(nullptr, receiver.get());
    QVERIFY(client.open(peerAddress, static_cast<int>(server.serverPort()), openTimeoutMs));
    QTcpSocket *peer = acceptPeer();
    QVERIFY(peer);
    peer->write("0123456789");
    // Qt closes the socket only after the pending bytes are written, so all ten precede the end of
    // the stream.
    peer->disconnectFromHost();
    QVERIFY(peer->state() == QAbstractSocket::UnconnectedState || peer->waitForDisconnected(openTimeoutMs));

    std::array<char, 4> buffer {};
    QCOMPARE(client.read(buffer.data(), buffer.size(), openTimeoutMs), qint64(4));
    // The first read may already have seen the close; the rest is still there.
    std::array<char, 16> rest {};
    QCOMPARE(client.read(rest.data(), rest.size(), openTimeoutMs), qint64(6));
    QCOMPARE(QByteArray(rest.data(), 6), QByteArray("456789"));
    // With 4 + 6 bytes taken nothing is left, and only now may the closed connection make a read
    // fail.
    QCOMPARE(client.read(rest.data(), rest.size(), openTimeoutMs), qint64(-1));
}

// The signal is still emitted once, but with no receiver passed it reaches nobody; only the spy
// sees it.
void TestTcpclient::clientWithoutParentOnlyLogs()
{
    Tcpclient client(nullptr, nullptr);
    QSignalSpy reported(&client, &Tcpclient::sigMessageToUpperLayer);
    LogCapture log;

    QVERIFY(!client.open(silentAddress, silentPort, openTimeoutMs));

    QCOMPARE(log.lines().size(), 2);
    QCOMPARE(reported.size(), 1);
    QVERIFY(receiver->messages.isEmpty());
}

void TestTcpclient::socketLivesInItsThread()
{
    // Declared before the client so that it is destroyed after it, also when a failed check leaves
    // the test early.
    SocketThread socketThread;
    socketThread.start();
    Tcpclient client(&socketThread, receiver.get());
    LogCapture log;

    bool opened = false;
    socketThread.runHere(
            [&] { opened = client.open(peerAddress, static_cast<int>(server.serverPort()), openTimeoutMs); });
    // Checked outside the job, since a failing QVERIFY returns from the function it stands in and
    // would only leave the lambda.
    QVERIFY(opened);
    QTcpSocket *peer = acceptPeer();
    QVERIFY(peer);
    qint64 sent = 0;
    socketThread.runHere([&] { sent = client.send("ping"); });
    QCOMPARE(sent, qint64(4));
    QCOMPARE(receiveAtPeer(peer, 4), QByteArray("ping"));
    peer->write("pong");
    QVERIFY(peer->waitForBytesWritten(openTimeoutMs));
    std::array<char, 8> buffer {};
    qint64 received = 0;
    socketThread.runHere([&] { received = client.read(buffer.data(), buffer.size(), openTimeoutMs); });
    QCOMPARE(received, qint64(4));
    socketThread.runHere([&] { client.close(); });

    // A failure in the socket's thread reaches the owner through its event loop.
    socketThread.runHere([&] { client.send("late"); });
    // Retries while running the event loop of the test's thread; a plain comparison could look
    // before the queued message is delivered.
    QTRY_COMPARE(receiver->messages, QList<MessageReceiver::Message>({sendFailed}));

    // Qt complains when a socket is driven from a thread it does not live in.
    QCOMPARE(log.warnings(), QStringList());
}

void TestTcpclient::formHoldsItsWidgets()
{
    TcpclientForm withForm;
    QCOMPARE(withForm.objectName(), QStringLiteral("Tcpclient"));
    QCOMPARE(withForm.windowTitle(), QStringLiteral("Form"));
    const auto *ip = withForm.findChild<QLineEdit *>("lineEdit_ip");
    const auto *port = withForm.findChild<QLineEdit *>("lineEdit_port");
    QVERIFY(ip && port);
    QCOMPARE(ip->text(), QStringLiteral("192.168.0.1"));
    QCOMPARE(port->text(), QStringLiteral("1234"));
    // setupUi() connects the form's slots by these object names, so a renamed button would still
    // show but do nothing when clicked.
    for (const char *name : {"pushButton_connect", "pushButton_disconnect", "pushButton_send"})
        QVERIFY2(withForm.findChild<QPushButton *>(name), name);
    for (const char *name : {"textBrowser_rx", "textBrowser_tx"})
        QVERIFY2(withForm.findChild<QTextBrowser *>(name), name);
}

// The text has five characters but seven bytes in UTF-8, as "ü" and "ß" take two each, so a wrong
// encoding or a length counted in characters would fail.
void TestTcpclient::formDrivesTheClient()
{
    TcpclientForm client;
    client.findChild<QLineEdit *>("lineEdit_ip")->setText(peerAddress);
    client.findChild<QLineEdit *>("lineEdit_port")->setText(QString::number(server.serverPort()));
    client.findChild<QTextBrowser *>("textBrowser_tx")->setPlainText(QStringLiteral("Grüße"));
    LogCapture log;

    QTest::mouseClick(client.findChild<QPushButton *>("pushButton_connect"), Qt::LeftButton);
    QTcpSocket *peer = acceptPeer();
    QVERIFY(peer);
    QTest::mouseClick(client.findChild<QPushButton *>("pushButton_send"), Qt::LeftButton);
    const QByteArray utf8 = QStringLiteral("Grüße").toUtf8();
    QCOMPARE(receiveAtPeer(peer, utf8.size()), utf8);
    QTest::mouseClick(client.findChild<QPushButton *>("pushButton_disconnect"), Qt::LeftButton);
    QVERIFY(peer->state() == QAbstractSocket::UnconnectedState || peer->waitForDisconnected(openTimeoutMs));

    QCOMPARE(log.lines().last(), QStringLiteral("[TCPCLIENT] Connection closed"));
    QVERIFY(receiver->messages.isEmpty());
}

// Creates the application object that the widgets of the form tests need. The include below is
// required because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestTcpclient)
#include "tst_tcpclient.moc"
