// miralto-cli in the lab, as a technician or a script runs it from a terminal:
// a scan that finds the three devices of one segment and ends on Ctrl-C, a
// device read and written outside the PC's subnet through the temporary
// address, the refusals with the window's words, Ctrl-C while the device
// (which answers late) is read, and a plan of the three devices commissioned
// unattended, one of them ignoring writes, and Ctrl-C during a plan's write
// and during its read. The PC's address is checked after every step.
//
// run_cli_lab.sh brings the lab up, copies the staged working folder and runs
// this test inside the lab's pc namespace; the cases run in order on the same
// devices.

#include "clilab.h"
#include "testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <csignal>
#include <functional>

using CliLab::Ended;
using CliLab::environment;
using CliLab::pcAddresses;

namespace {

const QString firstMac = QStringLiteral("00:11:22:33:44:55");
const QString secondMac = QStringLiteral("00:11:22:33:44:66");
const QString thirdMac = QStringLiteral("00:11:22:33:44:77");
const QString factoryIp = QStringLiteral("192.168.0.10");
const QStringList pcAddressOnly {QStringLiteral("192.168.7.5/24")};
// A device boots and announces itself within a second.
constexpr int announcementWaitMs = 10000;
constexpr int commandWaitMs = 60000;

// The processes that run the program file.
QList<qint64> processesOf(const QString &program)
{
    const QString target = QFileInfo(program).canonicalFilePath();
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == target)
            pids << pid;
    }
    return pids;
}

std::function<bool(const QJsonObject &)> outputEvent(const QString &name, const QString &mac)
{
    return [name, mac](const QJsonObject &object) {
        return object.value(QStringLiteral("event")).toString() == name &&
                object.value(QStringLiteral("mac")).toString() == mac;
    };
}

// The parameters a simulated device boots with next, from its state file.
QString storedParameters(const QString &stateFile)
{
    const QString state = QString::fromUtf8(readFile(stateFile));
    QStringList values;
    for (const char *key : {"address=", "mask=", "gateway="}) {
        const QRegularExpression line(QStringLiteral("^%1(\\S+)$").arg(QLatin1String(key)),
                                      QRegularExpression::MultilineOption);
        values << line.match(state).captured(1);
    }
    return values.join(QLatin1Char(' '));
}

} // namespace

class TestCliLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void scan();
    void readWrite();
    void interruptedRead();
    void plan();
    void badPlan();
    void interruptedPlanWrite();
    void interruptedPlanRead();

private:
    bool awaitLine(QProcess &cli, QByteArray *seen, const std::function<bool(const QJsonObject &)> &wanted);
    // Starts miralto-cli in a process group of its own, as a terminal starts
    // a command: Ctrl-C there reaches the whole group.
    void start(QProcess &cli, const QStringList &arguments);
    Ended run(const QStringList &arguments);
    Ended waitForEnd(QProcess &cli);
    void interrupt(QProcess &cli);
    bool lab(const QStringList &arguments);
    QStringList device(const QString &mac, const QString &ip) const;
    QString simulatorLog(const QString &name = QStringLiteral("sensor-sim.log")) const;

    QString workFolder;
    QString veth;
};

void TestCliLab::initTestCase()
{
    workFolder = environment("MIRALTO_E2E_WORKDIR");
    veth = environment("LAB_PC_IFACE");
    if (workFolder.isEmpty() || veth.isEmpty() || environment("MIRALTO_LAB").isEmpty())
        QSKIP("runs inside the lab only: use run_cli_lab.sh");
    QVERIFY(QFileInfo(workFolder + QLatin1String("/miralto-cli")).isExecutable());
    QVERIFY(QDir::setCurrent(workFolder));
}

void TestCliLab::start(QProcess &cli, const QStringList &arguments)
{
    CliLab::start(cli, workFolder, arguments);
}

Ended TestCliLab::waitForEnd(QProcess &cli)
{
    return CliLab::waitForEnd(cli, commandWaitMs);
}

Ended TestCliLab::run(const QStringList &arguments)
{
    QProcess cli;
    start(cli, arguments);
    Ended ended = waitForEnd(cli);
    qInfo().noquote() << "miralto-cli" << arguments.join(QLatin1Char(' ')) << "->" << ended.status << "\n"
                      << ended.results << ended.messages;
    return ended;
}

// Ctrl-C in the terminal: SIGINT to the whole process group.
void TestCliLab::interrupt(QProcess &cli)
{
    QCOMPARE(::kill(-static_cast<pid_t>(cli.processId()), SIGINT), 0);
}

bool TestCliLab::lab(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(environment("MIRALTO_LAB"), arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QStringList TestCliLab::device(const QString &mac, const QString &ip) const
{
    return {QStringLiteral("--interface"), veth, QStringLiteral("--mac"), mac, QStringLiteral("--ip"), ip};
}

QString TestCliLab::simulatorLog(const QString &name) const
{
    return QString::fromUtf8(readFile(environment("MIRALTO_LAB_STATE_DIR") + QLatin1Char('/') + name));
}

// Three devices boot one after another at the factory address; the scan lists
// each as it announces itself, the third after a power cycle, and Ctrl-C ends
// the scan with 0 and the capture program with it.
void TestCliLab::scan()
{
    QProcess cli;
    start(cli, {QStringLiteral("scan"), QStringLiteral("--interface"), veth, QStringLiteral("--json")});
    const QString captureProgram = workFolder + QLatin1String("/WinDump.exe");
    QElapsedTimer waited;
    waited.start();
    QVERIFY(QTest::qWaitFor([&captureProgram] { return !processesOf(captureProgram).isEmpty(); }, announcementWaitMs));
    qInfo() << "capture program after" << waited.elapsed() << "ms";

    QVERIFY(lab({QStringLiteral("reboot-device"), QStringLiteral("1")}));
    QVERIFY(lab({QStringLiteral("reboot-device"), QStringLiteral("2")}));
    QVERIFY(lab({QStringLiteral("power-off"), QStringLiteral("3")}));
    QVERIFY(lab({QStringLiteral("power-on"), QStringLiteral("3")}));
    QByteArray results;
    QVERIFY(QTest::qWaitFor(
            [&] {
                results += cli.readAllStandardOutput();
                return results.count('\n') >= 3;
            },
            announcementWaitMs));

    interrupt(cli);
    Ended ended = waitForEnd(cli);
    ended.results.prepend(results);
    QCOMPARE(ended.status, 0);
    QSet<QString> found;
    const QList<QByteArray> lines = ended.results.trimmed().split('\n');
    for (const QByteArray &line : lines) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        QCOMPARE(object.value(QStringLiteral("event")).toString(), QStringLiteral("device"));
        QCOMPARE(object.value(QStringLiteral("ip")).toString(), factoryIp);
        found.insert(object.value(QStringLiteral("mac")).toString());
    }
    QCOMPARE(lines.size(), 3);
    QCOMPARE(found, (QSet<QString> {firstMac, secondMac, thirdMac}));
    QCOMPARE(ended.messages,
             QByteArray(R"({"event":"message","level":"info","text":"Scanning started, please )"
                        R"(reboot the device"})"
                        "\n"));
    QVERIFY(processesOf(captureProgram).isEmpty());
    QCOMPARE(pcAddresses(veth), pcAddressOnly);
}

// One device at the factory address, outside the PC's subnet (the others
// powered off): read and written through the temporary address, which is gone
// again afterwards; then refusals, each with the window's words.
void TestCliLab::readWrite()
{
    QVERIFY(lab({QStringLiteral("power-off"), QStringLiteral("2")}));
    QVERIFY(lab({QStringLiteral("power-off"), QStringLiteral("3")}));

    const Ended read =
            run(QStringList {QStringLiteral("read"), QStringLiteral("--json")} + device(firstMac, factoryIp));
    QCOMPARE(read.status, 0);
    QCOMPARE(read.results,
             QByteArray(R"({"event":"read","gateway":"192.168.0.2","ip":"192.168.0.10",)"
                        R"("mac":"00:11:22:33:44:55","mask":"255.255.255.0"})"
                        "\n"));
    QCOMPARE(read.messages, QByteArray());
    QCOMPARE(readFile(QStringLiteral("001122334455.log")),
             QByteArray("00:11:22:33:44:55 192.168.0.10 255.255.255.0 192.168.0.2 \r\n\n"));
    QCOMPARE(pcAddresses(veth), pcAddressOnly);

    const QStringList newParameters {QStringLiteral("--new-ip"),  QStringLiteral("192.168.1.20"),
                                     QStringLiteral("--mask"),    QStringLiteral("255.255.255.0"),
                                     QStringLiteral("--gateway"), QStringLiteral("192.168.1.1")};
    const Ended written = run(QStringList {QStringLiteral("write")} + device(firstMac, factoryIp) + newParameters);
    QCOMPARE(written.status, 0);
    QCOMPARE(written.results,
             QByteArray("00:11:22:33:44:55 192.168.0.10 255.255.255.0 192.168.0.2\n"
                        "00:11:22:33:44:55 192.168.1.20 255.255.255.0 192.168.1.1\n"));
    // write does not wait for the reboot, and says once what does: verify.
    QCOMPARE(written.messages,
             QByteArray("INFO: Reconfiguration succeded - New IP parameters active after reboot\n"
                        "INFO: Reboot the device, then run \"miralto-cli verify\" to check that it took the new "
                        "parameters.\n"));
    const QString log = simulatorLog();
    QVERIFY2(QRegularExpression(QStringLiteral("request from 192\\.168\\.0\\.17:\\d+ .* function 16 address 0xFA10 "
                                               "quantity 6: stored pending 192\\.168\\.1\\.20 255\\.255\\.255\\.0 "
                                               "192\\.168\\.1\\.1"))
                     .match(log)
                     .hasMatch(),
             qPrintable(log));
    QCOMPARE(pcAddresses(veth), pcAddressOnly);
    QCOMPARE(readFile(QStringLiteral("restore.done")),
             QStringLiteral("pushd interface ip \r\ndelete address name=\"%1\" addr=192.168.0.17\r\npopd \r\n")
                     .arg(veth)
                     .toUtf8());
    QCOMPARE(readFile(QStringLiteral("001122334455.log")),
             QByteArray("00:11:22:33:44:55 192.168.1.20 255.255.255.0 192.168.1.1 \r\n\n"));

    // Without the temporary address the device outside the PC's subnet is not contacted.
    const Ended manual = run(QStringList {QStringLiteral("write"), QStringLiteral("--no-temporary-address")} +
                             device(firstMac, factoryIp) + newParameters);
    QCOMPARE(manual.status, 1);
    QCOMPARE(manual.results, QByteArray());
    QVERIFY2(manual.messages.startsWith(
                     QStringLiteral("ERROR: The device at 192.168.0.10 is outside every subnet of the interface %1.")
                             .arg(veth)
                             .toUtf8()),
             manual.messages.constData());
    // The address belongs to another device than the one named: nothing is read.
    const Ended other = run(QStringList {QStringLiteral("read")} + device(secondMac, factoryIp));
    QCOMPARE(other.status, 1);
    QVERIFY2(other.messages.contains("is answered by the device 00:11:22:33:44:55, not by the selected device "
                                     "00:11:22:33:44:66"),
             other.messages.constData());
    // A wrong command line touches nothing.
    const Ended usage = run(QStringList {QStringLiteral("write")} + device(firstMac, factoryIp));
    QCOMPARE(usage.status, 2);
    QCOMPARE(simulatorLog().count(QLatin1String("stored pending")), 1);
    QCOMPARE(pcAddresses(veth), pcAddressOnly);

    // verify waits for the reboot, or tells that none came in time.
    const QStringList verifyWritten {QStringLiteral("verify"),
                                     QStringLiteral("--interface"),
                                     veth,
                                     QStringLiteral("--mac"),
                                     firstMac,
                                     QStringLiteral("--ip"),
                                     QStringLiteral("192.168.1.20"),
                                     QStringLiteral("--mask"),
                                     QStringLiteral("255.255.255.0"),
                                     QStringLiteral("--gateway"),
                                     QStringLiteral("192.168.1.1")};
    const Ended late = run(verifyWritten + QStringList {QStringLiteral("--timeout"), QStringLiteral("1")});
    QCOMPARE(late.status, 1);
    QVERIFY(late.messages.contains("ERROR: The device 00:11:22:33:44:55 did not announce itself within 1 s"));
    QProcess verify;
    start(verify,
          verifyWritten + QStringList {QStringLiteral("--json"), QStringLiteral("--timeout"), QStringLiteral("60")});
    const QString captureProgram = workFolder + QLatin1String("/WinDump.exe");
    QVERIFY(QTest::qWaitFor([&captureProgram] { return !processesOf(captureProgram).isEmpty(); }, announcementWaitMs));
    QVERIFY(lab({QStringLiteral("reboot-device"), QStringLiteral("1")}));
    const Ended verified = waitForEnd(verify);
    qInfo().noquote() << verified.results << verified.messages;
    QCOMPARE(verified.status, 0);
    QCOMPARE(verified.results,
             QByteArray(R"({"detail":"","event":"verified","mac":"00:11:22:33:44:55","matches":true})"
                        "\n"));
    QVERIFY(processesOf(captureProgram).isEmpty());
    QCOMPARE(pcAddresses(veth), pcAddressOnly);

    // After its reboot the device answers with what was written.
    const Ended after = run(QStringList {QStringLiteral("read")} + device(firstMac, QStringLiteral("192.168.1.20")));
    QCOMPARE(after.status, 0);
    QCOMPARE(after.results, QByteArray("00:11:22:33:44:55 192.168.1.20 255.255.255.0 192.168.1.1\n"));
    QCOMPARE(pcAddresses(veth), pcAddressOnly);
}

// Ctrl-C while the PC holds the temporary address and the device answers late:
// the command ends with 130 once the address is gone again.
void TestCliLab::interruptedRead()
{
    QProcess cli;
    start(cli, QStringList {QStringLiteral("read")} + device(firstMac, QStringLiteral("192.168.1.20")));
    QVERIFY(QTest::qWaitFor([this] { return pcAddresses(veth).size() == 2; }, announcementWaitMs));
    interrupt(cli);
    Ended ended = waitForEnd(cli);
    qInfo().noquote() << ended.results << ended.messages;
    QCOMPARE(ended.status, 130);
    QCOMPARE(ended.results, QByteArray());
    QCOMPARE(pcAddresses(veth), pcAddressOnly);
    QVERIFY(!QFile::exists(QStringLiteral("restore.txt")));
    QVERIFY(QFile::exists(QStringLiteral("restore.done")));
}

// Reads miralto-cli's JSON lines until one satisfies wanted; false after the wait.
bool TestCliLab::awaitLine(QProcess &cli, QByteArray *seen, const std::function<bool(const QJsonObject &)> &wanted)
{
    return QTest::qWaitFor(
            [&] {
                *seen += cli.readAllStandardOutput();
                const QList<QByteArray> lines = seen->split('\n');
                for (const QByteArray &line : lines) {
                    if (wanted(QJsonDocument::fromJson(line).object()))
                        return true;
                }
                return false;
            },
            commandWaitMs);
}

// A plan of three rows, one without a MAC, commissioned unattended: each
// device is powered on in turn (the first is rebooted), read, written and,
// after the reboot the test gives it once the program has written it,
// verified; the third ignores writes and comes back with its old address,
// a mismatch. The report holds each device with what the simulators store.
void TestCliLab::plan()
{
    QVERIFY(writeFile(QStringLiteral("plan.csv"),
                      "MAC;IP;mask;gateway;name\r\n"
                      "00:11:22:33:44:55;192.168.1.21;255.255.255.0;192.168.1.1;first\r\n"
                      ";192.168.1.22;255.255.255.0;192.168.1.1;second\r\n"
                      "00:11:22:33:44:77;192.168.1.23;255.255.255.0;192.168.1.1;third\r\n"));
    QProcess cli;
    start(cli,
          {QStringLiteral("plan"), QStringLiteral("--interface"), veth, QStringLiteral("plan.csv"),
           QStringLiteral("--report"), QStringLiteral("report.csv"), QStringLiteral("--json")});
    const QString captureProgram = workFolder + QLatin1String("/WinDump.exe");
    QVERIFY(QTest::qWaitFor([&captureProgram] { return !processesOf(captureProgram).isEmpty(); }, announcementWaitMs));

    QByteArray seen;
    const QStringList macs {firstMac, secondMac, thirdMac};
    for (int device = 1; device <= 3; ++device) {
        const QString &mac = macs.at(device - 1);
        const QString number = QString::number(device);
        // The first device runs since the start; the others arrive now.
        QVERIFY(lab({device == 1 ? QStringLiteral("reboot-device") : QStringLiteral("power-on"), number}));
        QVERIFY2(awaitLine(cli, &seen, outputEvent(QStringLiteral("written"), mac)), seen.constData());
        QVERIFY(lab({QStringLiteral("reboot-device"), number}));
        QVERIFY2(awaitLine(cli, &seen, outputEvent(QStringLiteral("verified"), mac)), seen.constData());
    }
    Ended ended = waitForEnd(cli);
    ended.results.prepend(seen);
    qInfo().noquote() << ended.results << ended.messages;
    QCOMPARE(ended.status, 3);

    QCOMPARE(pcAddresses(veth), pcAddressOnly);
    const QString state = environment("MIRALTO_LAB_STATE_DIR");
    QCOMPARE(storedParameters(state + QLatin1String("/device-state")),
             QStringLiteral("192.168.1.21 255.255.255.0 192.168.1.1"));
    QCOMPARE(storedParameters(state + QLatin1String("/device-state2")),
             QStringLiteral("192.168.1.22 255.255.255.0 192.168.1.1"));
    const QList<QByteArray> report = readFile(QStringLiteral("report.csv")).trimmed().split('\n');
    qInfo().noquote() << report;
    QCOMPARE(report.size(), 4);
    QVERIFY(report.at(1).contains("00:11:22:33:44:55,first,192.168.1.20,255.255.255.0,192.168.1.1,192.168.1.21,"
                                  "255.255.255.0,192.168.1.1,verified"));
    QVERIFY(report.at(2).contains("00:11:22:33:44:66,second,192.168.0.10,255.255.255.0,192.168.0.2,192.168.1.22,"
                                  "255.255.255.0,192.168.1.1,verified"));
    QVERIFY(report.at(3).contains("00:11:22:33:44:77,third,192.168.0.10,255.255.255.0,192.168.0.2,192.168.1.23,"
                                  "255.255.255.0,192.168.1.1,"));
    QVERIFY(report.at(3).endsWith(",mismatch: the device announced 192.168.0.10,"));
}

// A plan with a bad row is refused with its line, and nothing is touched.
void TestCliLab::badPlan()
{
    QVERIFY(writeFile(QStringLiteral("bad.csv"),
                      "MAC,IP,mask,gateway\n"
                      "00:11:22:33:44:55,192.168.1.31,255.255.255.0,192.168.1.1\n"
                      "00:11:22:33:44:66,192.168.1.32,255.0.255.0,192.168.1.1\n"));
    const Ended ended = run({QStringLiteral("plan"), QStringLiteral("--interface"), veth, QStringLiteral("bad.csv")});
    QCOMPARE(ended.status, 2);
    QVERIFY2(ended.messages.startsWith("ERROR: Cannot load the plan bad.csv: Line 3: The subnet mask 255.0.255.0 is "
                                       "not valid"),
             ended.messages.constData());
    QVERIFY(!QFile::exists(QStringLiteral("report.csv.bad")));
}

// Ctrl-C while a plan's write is on its way (the device stored it and answers
// late): whatever the write's outcome, the report names the device and what was
// sent to it, since the device takes those parameters at its next boot.
void TestCliLab::interruptedPlanWrite()
{
    QVERIFY(writeFile(QStringLiteral("again.csv"),
                      "MAC;IP;mask;gateway;name\r\n"
                      "00:11:22:33:44:55;192.168.1.24;255.255.255.0;192.168.1.1;first\r\n"));
    QFile::remove(QStringLiteral("again-report.csv"));
    QProcess cli;
    start(cli,
          {QStringLiteral("plan"), QStringLiteral("--interface"), veth, QStringLiteral("again.csv"),
           QStringLiteral("--report"), QStringLiteral("again-report.csv")});
    const QString captureProgram = workFolder + QLatin1String("/WinDump.exe");
    QVERIFY(QTest::qWaitFor([&captureProgram] { return !processesOf(captureProgram).isEmpty(); }, announcementWaitMs));
    QVERIFY(lab({QStringLiteral("reboot-device"), QStringLiteral("1")}));
    QVERIFY2(QTest::qWaitFor([this] { return simulatorLog().contains(QLatin1String("stored pending 192.168.1.24")); },
                             commandWaitMs),
             qPrintable(simulatorLog()));
    interrupt(cli);
    const Ended ended = waitForEnd(cli);
    qInfo().noquote() << ended.status << ended.results << ended.messages;
    QVERIFY(ended.status >= 0);
    QCOMPARE(pcAddresses(veth), pcAddressOnly);
    const QByteArray report = readFile(QStringLiteral("again-report.csv"));
    QVERIFY2(report.contains("00:11:22:33:44:55,first,192.168.1.21,255.255.255.0,192.168.1.1,192.168.1.24,"
                             "255.255.255.0,192.168.1.1"),
             report.constData());
}

// Ctrl-C while a planned device is read, before its write: nothing reaches
// the device, and the report still has its row, with nothing in the written
// cells and the reason it was not written.
void TestCliLab::interruptedPlanRead()
{
    QVERIFY(writeFile(QStringLiteral("unread.csv"),
                      "MAC;IP;mask;gateway;name\r\n"
                      "00:11:22:33:44:55;192.168.1.25;255.255.255.0;192.168.1.1;first\r\n"));
    QFile::remove(QStringLiteral("unread-report.csv"));
    const int storedBefore = simulatorLog().count(QLatin1String("stored pending"));
    QProcess cli;
    start(cli,
          {QStringLiteral("plan"), QStringLiteral("--interface"), veth, QStringLiteral("unread.csv"),
           QStringLiteral("--report"), QStringLiteral("unread-report.csv")});
    const QString captureProgram = workFolder + QLatin1String("/WinDump.exe");
    QVERIFY(QTest::qWaitFor([&captureProgram] { return !processesOf(captureProgram).isEmpty(); }, announcementWaitMs));
    QVERIFY(lab({QStringLiteral("reboot-device"), QStringLiteral("1")}));
    // The PC holds the temporary address while the device (answering late) is read.
    QVERIFY(QTest::qWaitFor([this] { return pcAddresses(veth).size() == 2; }, announcementWaitMs));
    interrupt(cli);
    const Ended ended = waitForEnd(cli);
    qInfo().noquote() << ended.status << ended.results << ended.messages;
    QCOMPARE(ended.status, 130);
    QCOMPARE(pcAddresses(veth), pcAddressOnly);
    QCOMPARE(simulatorLog().count(QLatin1String("stored pending")), storedBefore);
    const QByteArray report = readFile(QStringLiteral("unread-report.csv"));
    const QRegularExpression row(QStringLiteral("\n[^,\n]+,00:11:22:33:44:55,first,[^,\n]*,[^,\n]*,[^,\n]*,,,,,"
                                                "(\"Nothing was written, since the device's parameters could not be "
                                                "read: .+\"|The plan was interrupted before the write: [^,\n]+)\r?\n"));
    QVERIFY2(row.match(QString::fromUtf8(report)).hasMatch(), report.constData());
}

QTEST_GUILESS_MAIN(TestCliLab)
#include "tst_cli_lab.moc"
