// miralto-cli as a whole, from its arguments to its exit status, without a
// network of its own: the interface list, the checks before any capture, and
// scans through the real capture wrapper with the scripted capture program on
// lo, ended by their time, by Ctrl-C (SIGINT) and by the capture program; a
// second miralto-cli in the folder of one at work.
#include "cliprogram.h"
#include "interruption.h"
#include "netsh.h"
#include "testfiles.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

namespace {

QByteArray announcement(const QString &mac, const QString &ip)
{
    return QStringLiteral("write 08:54:25.767362 %1 > ff:ff:ff:ff:ff:ff, ethertype ARP (0x0806), length 42: arp "
                          "who-has %2 tell %2\\n\n")
            .arg(mac, ip)
            .toUtf8();
}

// The signals a process blocks, from its status in /proc.
quint64 blockedSignals(qint64 pid)
{
    const QList<QByteArray> lines = readFile(QStringLiteral("/proc/%1/status").arg(pid)).split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("SigBlk:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16);
    }
    return 0;
}

quint64 signalBit(int number)
{
    return quint64(1) << (number - 1);
}

struct Run
{
    int status = -1;
    QByteArray results;
    QByteArray messages;
};

} // namespace

class TestCliProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void interfaces();
    void runsWithoutPlatformPlugin();
    void helpAndUsage();
    void manPageNamesWhatTheHelpNames();
    void germanHelpNamesTheGermanLabels();
    void unknownInterface();
    void noCaptureProgram();
    void scanForSeconds();
    void scanEndedByCtrlC();
    void captureProgramEnds();
    void planReportFolderMissing();
    void earlierAddressNotRemovedEndsTheCommand();
    void folderInUse();

private:
    // Runs the program; whenever results are written, onResults may act.
    Run run(const QStringList &arguments, const std::function<void(const QByteArray &)> &onResults = {});
    void provideCaptureProgram(const QByteArray &script);

    std::unique_ptr<QTemporaryDir> folder;
    QString previousFolder;
};

void TestCliProgram::initTestCase()
{
    previousFolder = QDir::currentPath();
    Netsh::setInterpreterProgram(QStringLiteral(MIRALTO_RUN_DIR "/cmd"));
}

void TestCliProgram::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    QVERIFY(QDir::setCurrent(folder->path()));
}

void TestCliProgram::cleanup()
{
    QDir::setCurrent(previousFolder);
    folder.reset();
}

Run TestCliProgram::run(const QStringList &arguments, const std::function<void(const QByteArray &)> &onResults)
{
    QBuffer results;
    QBuffer messages;
    results.open(QIODevice::WriteOnly);
    messages.open(QIODevice::WriteOnly);
    if (onResults)
        connect(&results, &QBuffer::bytesWritten, this, [&results, &onResults] { onResults(results.data()); });
    Run ended;
    ended.status = CliProgram::run(QStringList {QStringLiteral("miralto-cli")} + arguments, &results, &messages);
    ended.results = results.data();
    ended.messages = messages.data();
    return ended;
}

void TestCliProgram::provideCaptureProgram(const QByteArray &script)
{
    QVERIFY(QFile::link(QStringLiteral(CAPTURE_DOUBLE), QStringLiteral("WinDump.exe")));
    QVERIFY(writeFile(QStringLiteral("listing.txt"), "1.lo (Loopback)\n"));
    QVERIFY(writeFile(QStringLiteral("script.txt"), script));
}

// The interfaces as the window's box lists them; lo is in every namespace.
void TestCliProgram::interfaces()
{
    const Run plain = run({QStringLiteral("interfaces")});
    QCOMPARE(plain.status, 0);
    QVERIFY2(plain.results.split('\n').contains("lo"), plain.results.constData());
    QCOMPARE(plain.messages, QByteArray());

    const Run json = run({QStringLiteral("interfaces"), QStringLiteral("--json")});
    QCOMPARE(json.status, 0);
    QVERIFY(json.results.split('\n').contains(R"({"event":"interface","name":"lo"})"));
}

// A program without windows: no display and no platform plugin is needed,
// also where the one named does not exist.
void TestCliProgram::runsWithoutPlatformPlugin()
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(MIRALTO_RUN_DIR "/miralto-cli"), {QStringLiteral("interfaces")});
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(program.readAllStandardOutput().split('\n').contains("lo"));
}

void TestCliProgram::helpAndUsage()
{
    const Run help = run({QStringLiteral("scan"), QStringLiteral("--help")});
    QCOMPARE(help.status, 0);
    QVERIFY(help.results.contains("--seconds"));
    QCOMPARE(help.messages, QByteArray());

    const Run usage = run({QStringLiteral("scan"), QStringLiteral("--seconds"), QStringLiteral("2")});
    QCOMPARE(usage.status, 2);
    QCOMPARE(usage.results, QByteArray());
    QVERIFY(usage.messages.startsWith("The command scan needs the option --interface.\n"));
}

// The man page keeps up with the help: every command, every option of every
// command and every exit status that the help names is in the page.
void TestCliProgram::manPageNamesWhatTheHelpNames()
{
    QFile manPage(QStringLiteral(MIRALTO_MAN_PAGE));
    QVERIFY(manPage.open(QIODevice::ReadOnly));
    // As the reader sees it: troff writes a minus sign as \-.
    const QString page = QString::fromUtf8(manPage.readAll()).replace(QLatin1String("\\-"), QLatin1String("-"));

    const Run help = run({QStringLiteral("--help")});
    QCOMPARE(help.status, 0);
    const QString helpText = QString::fromUtf8(help.results);
    const QString commandList =
            helpText.section(QStringLiteral("Commands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    QStringList commands;
    const QRegularExpression command(QStringLiteral("^  ([a-z]+) "), QRegularExpression::MultilineOption);
    for (auto found = command.globalMatch(commandList); found.hasNext();)
        commands << found.next().captured(1);
    QVERIFY(commands.size() >= 7);

    QStringList missing;
    const QRegularExpression option(QStringLiteral("(?<![\\w-])(--?[a-z][a-z-]*)"));
    for (const QString &name : qAsConst(commands)) {
        if (!page.contains(QStringLiteral(".B ") + name) && !page.contains(QStringLiteral(".BI ") + name))
            missing << name;
        const Run commandHelp = run({name, QStringLiteral("--help")});
        QCOMPARE(commandHelp.status, 0);
        const QString options = QString::fromUtf8(commandHelp.results)
                                        .section(QStringLiteral("Options:\n"), 1)
                                        .section(QStringLiteral("\n\n"), 0, 0);
        for (auto found = option.globalMatch(options); found.hasNext();) {
            const QString named = found.next().captured(1);
            if (!page.contains(named))
                missing << named;
        }
    }
    if (!page.contains(QStringLiteral("--version")))
        missing << QStringLiteral("--version");
    const QRegularExpression status(QStringLiteral("(\\d+) when"));
    const QString statusText = helpText.section(QStringLiteral("Exit status:"), 1).section(QLatin1Char('\n'), 0, 0);
    int statuses = 0;
    for (auto found = status.globalMatch(statusText); found.hasNext(); ++statuses) {
        const QString number = found.next().captured(1);
        if (!page.contains(QStringLiteral(".B ") + number + QLatin1Char('\n')))
            missing << QStringLiteral("exit status ") + number;
    }
    QCOMPARE(statuses, 5);
    missing.removeDuplicates();
    QCOMPARE(missing.join(QLatin1String(", ")), QString());
}

// The German help names the window's buttons and tick box as the German
// window labels them, never by their English labels.
void TestCliProgram::germanHelpNamesTheGermanLabels()
{
    QTranslator german;
    QVERIFY(german.load(QStringLiteral(MIRALTO_RUN_DIR "/translations/de.qm")));
    const QList<QPair<const char *, const char *>> labels {
            {"MainWindow", "CONFIGURE DEVICE"},
            {"Sensor", "Apply"},
            {"Sensor", "Configure local address automatically (recommended)"}};
    QString help;
    for (const QStringList &arguments :
         {QStringList {QStringLiteral("--help")}, QStringList {QStringLiteral("read"), QStringLiteral("--help")}}) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
        for (const char *overriding : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            environment.remove(QLatin1String(overriding));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(MIRALTO_RUN_DIR "/miralto-cli"), arguments);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);
        help += QString::fromUtf8(program.readAllStandardOutput());
    }

    // A label is named without its note in parentheses: "(recommended)".
    for (const auto &label : labels) {
        const QString english = QString::fromLatin1(label.second).section(QStringLiteral(" ("), 0, 0);
        const QString germanLabel = german.translate(label.first, label.second).section(QStringLiteral(" ("), 0, 0);
        QVERIFY2(!germanLabel.isEmpty(), label.second);
        QVERIFY2(help.contains(germanLabel), qPrintable(germanLabel));
        QVERIFY2(!help.contains(english), qPrintable(english));
    }
}

// An interface the PC does not have is a wrong command line, told before
// anything is started.
void TestCliProgram::unknownInterface()
{
    provideCaptureProgram(QByteArray());
    const Run ended = run({QStringLiteral("read"), QStringLiteral("--interface"), QStringLiteral("no-such-if"),
                           QStringLiteral("--mac"), QStringLiteral("00:11:22:33:44:55"), QStringLiteral("--ip"),
                           QStringLiteral("192.168.0.10")});
    QCOMPARE(ended.status, 2);
    QCOMPARE(ended.messages,
             QByteArray("ERROR: The PC has no network interface \"no-such-if\": \"miralto-cli "
                        "interfaces\" lists them.\n"));
    QVERIFY(!QFile::exists(QStringLiteral("script.txt.args")));
}

// Without the capture program in the working folder the window's own message tells it.
void TestCliProgram::noCaptureProgram()
{
    const Run ended = run({QStringLiteral("scan"), QStringLiteral("--interface"), QStringLiteral("lo")});
    QCOMPARE(ended.status, 1);
    QCOMPARE(ended.messages, "ERROR: Windump not found at " + QDir::currentPath().toLocal8Bit() + '\n');
    QCOMPARE(ended.results, QByteArray());
}

// An address an earlier run left that cannot be removed is told once, and the
// command ends there: nothing is tried that would tell it again. The
// interpreter refuses every netsh script, so lo keeps its address.
void TestCliProgram::earlierAddressNotRemovedEndsTheCommand()
{
    provideCaptureProgram(QByteArray());
    const QString interpreter = QDir::current().filePath(QStringLiteral("refusing-cmd"));
    QVERIFY(writeFile(
            interpreter,
            "#!/bin/sh\ninput=$(cat)\ncase \"$input\" in *netsh*) echo 'The requested "
            "operation requires elevation.'; exit 1;; esac\nprintf '%s\\n' \"$input\" | exec '" MIRALTO_RUN_DIR
            "/cmd'\n"));
    QVERIFY(QFile::setPermissions(interpreter, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    Netsh::setInterpreterProgram(interpreter);
    const auto standIn = qScopeGuard([] { Netsh::setInterpreterProgram(QStringLiteral(MIRALTO_RUN_DIR "/cmd")); });
    QVERIFY(writeFile(QStringLiteral("restore.txt"),
                      "pushd interface ip \r\ndelete address name=\"lo\" addr=127.0.0.1\r\npopd \r\n"));

    const Run ended =
            run({QStringLiteral("read"), QStringLiteral("--interface"), QStringLiteral("lo"), QStringLiteral("--mac"),
                 QStringLiteral("00:11:22:33:44:55"), QStringLiteral("--ip"), QStringLiteral("192.0.2.10")});
    QCOMPARE(ended.status, 1);
    QCOMPARE(ended.results, QByteArray());
    QVERIFY2(ended.messages.startsWith("ERROR: The PC's temporary address 127.0.0.1 could not be removed from \"lo\""),
             ended.messages.constData());
    QCOMPARE(ended.messages.count("could not be removed"), 1);
    QVERIFY(QFile::exists(QStringLiteral("restore.txt")));
}

// Each device is printed when found and again when it announces another
// address; the scan ends after its time with 0.
void TestCliProgram::scanForSeconds()
{
    provideCaptureProgram(
            announcement("00:11:22:33:44:55", "192.168.0.10") + announcement("00:11:22:33:44:66", "192.168.0.10") +
            announcement("00:11:22:33:44:55", "192.168.0.10") + announcement("00:11:22:33:44:55", "192.168.1.20"));
    const Run ended = run({QStringLiteral("scan"), QStringLiteral("--interface"), QStringLiteral("lo"),
                           QStringLiteral("--seconds"), QStringLiteral("1")});
    QCOMPARE(ended.status, 0);
    QCOMPARE(ended.results,
             QByteArray("00:11:22:33:44:55 192.168.0.10\n"
                        "00:11:22:33:44:66 192.168.0.10\n"
                        "00:11:22:33:44:55 192.168.1.20\n"));
    QCOMPARE(ended.messages, QByteArray("INFO: Scanning started, please reboot the device\n"));
    QCOMPARE(readFile(QStringLiteral("script.txt.args")).split('\n').mid(0, 4),
             (QList<QByteArray> {"-e", "-vv", "-n", "-i 1"}));
}

// Ctrl-C ends a scan: the capture program is ended too, and until then it
// never saw the signal, which reaches a terminal's whole process group.
void TestCliProgram::scanEndedByCtrlC()
{
    provideCaptureProgram(announcement("00:11:22:33:44:55", "192.168.0.10"));
    qint64 capturePid = 0;
    quint64 captureBlocked = 0;
    bool sent = false;
    const Run ended =
            run({QStringLiteral("scan"), QStringLiteral("--interface"), QStringLiteral("lo"), QStringLiteral("--json")},
                [&](const QByteArray &results) {
                    if (sent || !results.contains("00:11:22:33:44:55"))
                        return;
                    sent = true;
                    capturePid = readFile(QStringLiteral("script.txt.pid")).trimmed().toLongLong();
                    captureBlocked = blockedSignals(capturePid);
                    ::kill(::getpid(), SIGINT);
                });
    QVERIFY(sent);
    QCOMPARE(ended.status, 0);
    QCOMPARE(ended.results,
             QByteArray(R"({"event":"device","ip":"192.168.0.10","mac":"00:11:22:33:44:55"})"
                        "\n"));
    QVERIFY(capturePid > 0);
    QCOMPARE(captureBlocked & (signalBit(SIGINT) | signalBit(SIGTERM)), signalBit(SIGINT) | signalBit(SIGTERM));
    QTRY_VERIFY(!QFile::exists(QStringLiteral("/proc/%1").arg(capturePid)));
}

// A capture program that ends by itself ends the scan with 1 and its reason.
void TestCliProgram::captureProgramEnds()
{
    provideCaptureProgram("error WinDump.exe: can't parse filter expression: syntax error\\n\nexit 1\n");
    const Run ended = run({QStringLiteral("scan"), QStringLiteral("--interface"), QStringLiteral("lo")});
    QCOMPARE(ended.status, 1);
    QVERIFY2(ended.messages.endsWith(
                     "ERROR: The capture program ended: WinDump.exe: can't parse filter expression: syntax error\n"),
             ended.messages.constData());
}

// The report is the one record of a whole cabinet's commissioning: a report
// file that cannot be written is a wrong command line, told before the first
// device is touched, not after the last one is verified. (The capture here
// ends at once, so that no device is ever contacted.)
void TestCliProgram::planReportFolderMissing()
{
    provideCaptureProgram("exit 1\n");
    QVERIFY(writeFile(QStringLiteral("plan.csv"), "MAC;IP;Mask;Gateway\n;192.168.0.20;255.255.255.0;0.0.0.0\n"));
    const QString report = QDir::current().filePath(QStringLiteral("no-such-folder/report.csv"));
    const Run ended = run({QStringLiteral("plan"), QStringLiteral("--interface"), QStringLiteral("lo"),
                           QStringLiteral("plan.csv"), QStringLiteral("--report"), report});
    QCOMPARE(ended.status, 2);
    QVERIFY2(ended.messages.contains(report.toLocal8Bit()), ended.messages.constData());
    QVERIFY2(!QFile::exists(QStringLiteral("script.txt.args")), "the capture started before the report was checked");
}

// A miralto-cli at work holds its folder: another one started there refuses
// before it runs the first one's restore.txt (which would take away its
// temporary address). Once the first has died, its lock no longer counts and
// the restore.txt it left is run.
void TestCliProgram::folderInUse()
{
    provideCaptureProgram(announcement("00:11:22:33:44:55", "192.168.0.10"));
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QStringLiteral(MIRALTO_RUN_DIR "/miralto-cli"),
                {QStringLiteral("scan"), QStringLiteral("--interface"), QStringLiteral("lo")});
    QVERIFY(first.waitForStarted(10000));
    // Its capture runs: its start-up is over.
    QTRY_VERIFY_WITH_TIMEOUT(first.bytesAvailable() > 0, 20000);
    // The first never ends its capture program: it is killed below.
    const qint64 capturePid = readFile(QStringLiteral("script.txt.pid")).trimmed().toLongLong();
    QVERIFY(capturePid > 0);
    const auto endCapture = qScopeGuard([capturePid] { ::kill(static_cast<pid_t>(capturePid), SIGKILL); });
    // As the first would leave it while it holds a temporary address.
    const QByteArray script = "pushd interface ip \r\ndelete address name=\"lo\" addr=192.168.1.17\r\npopd \r\n";
    QVERIFY(writeFile(QStringLiteral("restore.txt"), script));
    const QStringList scan {QStringLiteral("scan"), QStringLiteral("--interface"), QStringLiteral("lo"),
                            QStringLiteral("--seconds"), QStringLiteral("1")};

    const Run refused = run(scan);
    QCOMPARE(readFile(QStringLiteral("restore.txt")), script);
    QCOMPARE(refused.status, 1);
    QCOMPARE(refused.results, QByteArray());
    QCOMPARE(refused.messages,
             QStringLiteral("ERROR: Another Miralto (miralto-cli, process %1) is already working in the folder %2. "
                            "Two at once would remove each other's temporary address: close the other Miralto or "
                            "miralto-cli, or start this one from another folder.\n")
                     .arg(QString::number(first.processId()), QDir::currentPath())
                     .toUtf8());
    QCOMPARE(first.state(), QProcess::Running);

    // Killed, it leaves its lock file behind.
    first.kill();
    QVERIFY(first.waitForFinished(10000));
    QVERIFY(QFile::exists(QStringLiteral("miralto.lock")));

    const Run after = run(scan);
    QCOMPARE(after.status, 0);
    QCOMPARE(after.messages, QByteArray("INFO: Scanning started, please reboot the device\n"));
    QVERIFY(!QFile::exists(QStringLiteral("restore.txt")));
    QCOMPARE(readFile(QStringLiteral("restore.done")), script);
}

int main(int argc, char *argv[])
{
    // As miralto-cli's main() does, before any thread starts.
    Interruption::prepare();
    QApplication application(argc, argv);
    TestCliProgram test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cliprogram.moc"
