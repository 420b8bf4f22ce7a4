// miralto-cli find in the lab: devices that run already (none is rebooted
// while the test runs) are found with the parameters read from them, a device
// outside config.xml's MAC prefix filter is not listed, a subnet wider than
// /24 or no subnet at all is refused, and the PC's addresses are the same
// before and after every search, also one ended by Ctrl-C. A scan lists a
// running device that it hears asking for its gateway. A device that answers
// ARP but not Modbus is listed, not read, with the reason. No ARP request for
// an empty address follows a search.
//
// run_find_lab.sh brings the lab up, copies the staged working folder and runs
// this test inside the lab's pc namespace.

#include "clilab.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>

using CliLab::Ended;
using CliLab::environment;
using CliLab::pcAddresses;

namespace {

const QStringList pcAddressOnly {QStringLiteral("192.168.7.5/24")};
constexpr int commandWaitMs = 60000;

} // namespace

class TestFindLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Each search starts from an empty neighbour table: what it lists, it asked for.
    void init();

    void findsRunningDevices_data();
    void findsRunningDevices();
    void json();
    void refused_data();
    void refused();
    void interrupted();
    void heardWhileScanning();
    void noRequestAfterTheSearch_data();
    void noRequestAfterTheSearch();
    // Last: it stops the second device's Modbus server.
    void answersArpNotModbus();

private:
    void start(QProcess &cli, const QStringList &arguments);
    Ended waitForEnd(QProcess &cli, const QStringList &arguments);
    QStringList find(const QString &subnet) const;

    QString workFolder;
    QString veth;
};

void TestFindLab::initTestCase()
{
    workFolder = environment("MIRALTO_E2E_WORKDIR");
    veth = environment("LAB_PC_IFACE");
    if (workFolder.isEmpty() || veth.isEmpty() || environment("MIRALTO_LAB").isEmpty())
        QSKIP("runs inside the lab only: use run_find_lab.sh");
    QVERIFY(QFileInfo(workFolder + QLatin1String("/miralto-cli")).isExecutable());
    QVERIFY(QDir::setCurrent(workFolder));
    QFile config(workFolder + QLatin1String("/config.xml"));
    QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(config.write("<config><macfilter>00:11:22</macfilter></config>\n") > 0);
    config.close();
    QCOMPARE(pcAddresses(veth), pcAddressOnly);
}

void TestFindLab::init()
{
    QCOMPARE(QProcess::execute(QStringLiteral("ip"),
                               {QStringLiteral("neigh"), QStringLiteral("flush"), QStringLiteral("dev"), veth}),
             0);
}

void TestFindLab::start(QProcess &cli, const QStringList &arguments)
{
    CliLab::start(cli, workFolder, arguments);
}

Ended TestFindLab::waitForEnd(QProcess &cli, const QStringList &arguments)
{
    Ended ended = CliLab::waitForEnd(cli, commandWaitMs);
    qInfo().noquote() << "miralto-cli" << arguments.join(QLatin1Char(' ')) << "->" << ended.status << "\n"
                      << ended.results << ended.messages;
    return ended;
}

QStringList TestFindLab::find(const QString &subnet) const
{
    return {QStringLiteral("find"), QStringLiteral("--interface"), veth, QStringLiteral("--subnet"), subnet};
}

// The devices answer at 192.168.0.10 with the parameters they run with and
// at .21 with a refusal of every Modbus request; the one at .26 answers as
// well, but its MAC is outside the filter. A search succeeds when it read a
// device.
void TestFindLab::findsRunningDevices_data()
{
    QTest::addColumn<QString>("subnet");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("results");

    const QByteArray read("00:11:22:33:44:55 192.168.0.10 255.255.255.0 192.168.0.2\n");
    const QByteArray notRead("00:11:22:33:44:66 192.168.0.21 not read: The device refused the request: device "
                             "failure (04), it could not carry it out.\n");
    QTest::newRow("the factory /24") << QStringLiteral("192.168.0.0/24") << 0 << read + notRead;
    QTest::newRow("a /28 holding one read") << QStringLiteral("192.168.0.0/28") << 0 << read;
    QTest::newRow("a /28 holding one not read") << QStringLiteral("192.168.0.16/28") << 1 << notRead;
    QTest::newRow("only outside the filter") << QStringLiteral("192.168.0.24/29") << 1 << QByteArray();
    QTest::newRow("nobody there") << QStringLiteral("192.168.3.0/24") << 1 << QByteArray();
}

void TestFindLab::findsRunningDevices()
{
    QFETCH(QString, subnet);
    QFETCH(int, status);
    QFETCH(QByteArray, results);

    const QStringList arguments = find(subnet);
    QProcess cli;
    QElapsedTimer took;
    took.start();
    start(cli, arguments);
    const Ended ended = waitForEnd(cli, arguments);
    qInfo() << "search of" << subnet << "took" << took.elapsed() << "ms";
    QCOMPARE(ended.status, status);
    QCOMPARE(ended.results, results);
    if (results.isEmpty())
        QVERIFY2(ended.messages.contains("No running device answered"), ended.messages.constData());
    QVERIFY(!ended.messages.contains("02:99:00:00:00:77"));
    QCOMPARE(pcAddresses(veth), pcAddressOnly);
}

void TestFindLab::json()
{
    const QStringList arguments = find(QStringLiteral("192.168.0.0/24")) << QStringLiteral("--json");
    QProcess cli;
    start(cli, arguments);
    const Ended ended = waitForEnd(cli, arguments);
    QCOMPARE(ended.status, 0);
    const QList<QByteArray> lines = ended.results.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(lines.at(0)).object();
    QCOMPARE(first.value(QStringLiteral("event")).toString(), QStringLiteral("found"));
    QCOMPARE(first.value(QStringLiteral("mac")).toString(), QStringLiteral("00:11:22:33:44:55"));
    QCOMPARE(first.value(QStringLiteral("ip")).toString(), QStringLiteral("192.168.0.10"));
    QCOMPARE(first.value(QStringLiteral("mask")).toString(), QStringLiteral("255.255.255.0"));
    QCOMPARE(first.value(QStringLiteral("gateway")).toString(), QStringLiteral("192.168.0.2"));
    const QJsonObject second = QJsonDocument::fromJson(lines.at(1)).object();
    QCOMPARE(second.value(QStringLiteral("event")).toString(), QStringLiteral("found"));
    QCOMPARE(second.value(QStringLiteral("mac")).toString(), QStringLiteral("00:11:22:33:44:66"));
    QCOMPARE(second.value(QStringLiteral("ip")).toString(), QStringLiteral("192.168.0.21"));
    QVERIFY(second.value(QStringLiteral("reason")).toString().contains(QLatin1String("device failure (04)")));
    QVERIFY(!second.contains(QStringLiteral("mask")));
    QCOMPARE(pcAddresses(veth), pcAddressOnly);
}

// Refused before the PC is touched, with status 2 and the reason.
void TestFindLab::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("reason");

    QTest::newRow("wider than /24") << find(QStringLiteral("192.168.0.0/16")) << QByteArray("wider than /24");
    QTest::newRow("a host address") << find(QStringLiteral("192.168.0.10/24"))
                                    << QByteArray("did you mean 192.168.0.0/24?");
    QTest::newRow("no subnet") << find(QStringLiteral("192.168.0.0")) << QByteArray("is not a subnet");
    QTest::newRow("no host for a device")
            << find(QStringLiteral("192.168.0.0/31")) << QByteArray("holds no address for a device");
    QTest::newRow("without --subnet") << QStringList {QStringLiteral("find"), QStringLiteral("--interface"), veth}
                                      << QByteArray("needs the option --subnet");
}

void TestFindLab::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, reason);

    QProcess cli;
    start(cli, arguments);
    const Ended ended = waitForEnd(cli, arguments);
    QCOMPARE(ended.status, 2);
    QVERIFY(ended.results.isEmpty());
    QVERIFY2(ended.messages.contains(reason), ended.messages.constData());
    QCOMPARE(pcAddresses(veth), pcAddressOnly);
}

// Ctrl-C once the PC holds its temporary address: the search ends with 130
// and the address is gone.
void TestFindLab::interrupted()
{
    const QStringList arguments = find(QStringLiteral("192.168.0.0/24"));
    QProcess cli;
    start(cli, arguments);
    QVERIFY(QTest::qWaitFor([this] { return pcAddresses(veth).size() == 2; }, commandWaitMs));
    QCOMPARE(::kill(-static_cast<pid_t>(cli.processId()), SIGINT), 0);
    const Ended ended = waitForEnd(cli, arguments);
    QCOMPARE(ended.status, 130);
    QCOMPARE(pcAddresses(veth), pcAddressOnly);
}

// While a scan runs, a device that has not rebooted asks for its gateway: the
// scan lists it, heard, without its announcement.
void TestFindLab::heardWhileScanning()
{
    const QStringList arguments {QStringLiteral("scan"), QStringLiteral("--interface"), veth, QStringLiteral("--json")};
    QProcess cli;
    start(cli, arguments);
    const QString deviceNamespace = environment("MIRALTO_LAB_PREFIX") + QLatin1String("-dev2");
    const QStringList askForGateway {QStringLiteral("netns"),      QStringLiteral("exec"),       deviceNamespace,
                                     QStringLiteral("arping"),     QStringLiteral("-c"),         QStringLiteral("1"),
                                     QStringLiteral("-w"),         QStringLiteral("1"),          QStringLiteral("-I"),
                                     environment("LAB_DEV_IFACE"), QStringLiteral("192.168.0.1")};
    QByteArray results;
    // The capture starts a moment after the program: the device asks until it is heard.
    QVERIFY(QTest::qWaitFor(
            [&] {
                QProcess::execute(QStringLiteral("ip"), askForGateway);
                results += cli.readAllStandardOutput();
                return results.contains("192.168.0.21");
            },
            commandWaitMs / 2));
    QCOMPARE(::kill(-static_cast<pid_t>(cli.processId()), SIGINT), 0);
    Ended ended = waitForEnd(cli, arguments);
    QCOMPARE(ended.status, 0);
    results += ended.results;
    const QJsonObject device = QJsonDocument::fromJson(results.trimmed().split('\n').constFirst()).object();
    QCOMPARE(device.value(QStringLiteral("event")).toString(), QStringLiteral("device"));
    QCOMPARE(device.value(QStringLiteral("mac")).toString(), QStringLiteral("00:11:22:33:44:66"));
    QCOMPARE(device.value(QStringLiteral("ip")).toString(), QStringLiteral("192.168.0.21"));
    QCOMPARE(pcAddresses(veth), pcAddressOnly);
}

// The PC's stack asks again, a second apart, for an address that did not
// answer. Heard on the first device's side of the segment: once the search
// has ended, no request for an empty address follows it.
void TestFindLab::noRequestAfterTheSearch_data()
{
    QTest::addColumn<bool>("interrupt");
    QTest::addColumn<int>("status");
    QTest::newRow("to its end") << false << 0;
    QTest::newRow("Ctrl-C while it asks") << true << 130;
}

void TestFindLab::noRequestAfterTheSearch()
{
    QFETCH(bool, interrupt);
    QFETCH(int, status);

    QProcess capture;
    capture.setProgram(QStringLiteral("ip"));
    capture.setArguments(
            {QStringLiteral("netns"), QStringLiteral("exec"), environment("MIRALTO_LAB_PREFIX") + QLatin1String("-dev"),
             QStringLiteral("tcpdump"), QStringLiteral("-i"), environment("LAB_DEV_IFACE"), QStringLiteral("-l"),
             QStringLiteral("-n"), QStringLiteral("-tt"), QStringLiteral("--immediate-mode"), QStringLiteral("arp")});
    capture.start();
    QByteArray captureMessages;
    QVERIFY(QTest::qWaitFor(
            [&] {
                captureMessages += capture.readAllStandardError();
                return captureMessages.contains("listening on") || capture.state() == QProcess::NotRunning;
            },
            commandWaitMs / 2));
    QVERIFY2(capture.state() == QProcess::Running, captureMessages.constData());

    const QStringList arguments = find(QStringLiteral("192.168.0.0/24"));
    QProcess cli;
    start(cli, arguments);
    QByteArray heard;
    if (interrupt) {
        // Once the search has begun to ask.
        QVERIFY(QTest::qWaitFor(
                [&] {
                    heard += capture.readAllStandardOutput();
                    return heard.contains("Request who-has 192.168.0.");
                },
                commandWaitMs));
        QCOMPARE(::kill(-static_cast<pid_t>(cli.processId()), SIGINT), 0);
    }
    const Ended ended = waitForEnd(cli, arguments);
    const double endedAt = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    QCOMPARE(ended.status, status);

    // "1766036000.123456 ARP, Request who-has 192.168.0.77 tell 192.168.0.1, length 28"
    static const QRegularExpression request(QStringLiteral("^(\\d+\\.\\d+) ARP, Request who-has (\\S+) tell"),
                                            QRegularExpression::MultilineOption);
    const QStringList devices {QStringLiteral("192.168.0.10"), QStringLiteral("192.168.0.21"),
                               QStringLiteral("192.168.0.26")};
    QString late;
    const auto askedLate = [&] {
        heard += capture.readAllStandardOutput();
        QRegularExpressionMatchIterator requests = request.globalMatch(QString::fromLatin1(heard));
        while (requests.hasNext()) {
            const QRegularExpressionMatch asked = requests.next();
            if (asked.captured(1).toDouble() > endedAt && !devices.contains(asked.captured(2)))
                late = asked.captured(0);
        }
        return !late.isEmpty();
    };
    // The stack's repeats of an unanswered request come within two seconds.
    QVERIFY2(!QTest::qWaitFor(askedLate, 2500), qPrintable(late));
    capture.terminate();
    QVERIFY(capture.waitForFinished(commandWaitMs / 2));
    QVERIFY2(heard.contains("Request who-has 192.168.0."), heard.constData());
    QCOMPARE(pcAddresses(veth), pcAddressOnly);
}

// The second device's Modbus server stops while its interface keeps its
// address: the device answers ARP, its Modbus port refuses the connection.
void TestFindLab::answersArpNotModbus()
{
    QCOMPARE(QProcess::execute(environment("MIRALTO_LAB"), {QStringLiteral("power-off"), QStringLiteral("2")}), 0);
    const QString deviceNamespace = environment("MIRALTO_LAB_PREFIX") + QLatin1String("-dev2");
    const QString deviceInterface = environment("LAB_DEV_IFACE");
    QCOMPARE(QProcess::execute(QStringLiteral("ip"),
                               {QStringLiteral("-n"), deviceNamespace, QStringLiteral("link"), QStringLiteral("set"),
                                deviceInterface, QStringLiteral("up")}),
             0);
    QCOMPARE(
            QProcess::execute(QStringLiteral("ip"),
                              {QStringLiteral("-n"), deviceNamespace, QStringLiteral("addr"), QStringLiteral("replace"),
                               QStringLiteral("192.168.0.21/24"), QStringLiteral("dev"), deviceInterface}),
            0);

    const QStringList arguments = find(QStringLiteral("192.168.0.16/28"));
    QProcess cli;
    start(cli, arguments);
    const Ended ended = waitForEnd(cli, arguments);
    QCOMPARE(ended.status, 1);
    QCOMPARE(ended.results,
             QByteArray("00:11:22:33:44:66 192.168.0.21 not read: The device at 192.168.0.21 answers on the network "
                        "but refuses connections to its Modbus port 502: its Modbus service is not running (restart "
                        "the device), or it is no device that Miralto configures.\n"));
    QCOMPARE(pcAddresses(veth), pcAddressOnly);
}

QTEST_GUILESS_MAIN(TestFindLab)
#include "tst_find_lab.moc"
