// Benchmark, not a test (root): in the lab (tools/lab, three simulated
// devices on one segment, none rebooted), how long "miralto-cli find" takes to
// search the factory /24 (3 running devices, 250 empty addresses) until every
// device is listed with its parameters read, beside arp-scan on the same
// segment, in interleaved rounds. arp-scan only lists who answers ARP; it
// reads no parameters. The PC's addresses must be the same before and after
// every search.
//
//   bench_find [ROUNDS] [--quiet]
//
// The outer run brings a lab of its own up (namespaces <prefix>-pc and
// <prefix>-dev, -dev2, -dev3), runs this program again inside the pc
// namespace and takes the lab down again. Before each turn the PC's neighbour
// table is flushed, outside the timed part.
#include "benchsupport.h"
#include "testnetwork.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const char *const insideVariable = "MIRALTO_BENCH_FIND_LAB";
const QString pcInterface = QStringLiteral("bfd-pc0");
const QString subnet = QStringLiteral("192.168.0.0/24");
// The lab's three devices, each at an address of its own in the subnet.
const QStringList deviceMacs {QStringLiteral("00:11:22:33:44:55"), QStringLiteral("00:11:22:33:44:66"),
                              QStringLiteral("00:11:22:33:44:77")};
const int waitLimitMs = 60000;

QString &skipText()
{
    static QString text;
    return text;
}

QString arpScanProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("arp-scan"), {"/usr/sbin", "/usr/bin"});
}

// Outer run: the inside run's exit status; -1 inside, or when the lab cannot be made (skipText() says why).
int runInsideLab(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(insideVariable))
        return -1;
    if (geteuid() != 0)
        skipText() = QStringLiteral("the lab runs in network namespaces, which only root can create");
    else if (arpScanProgram().isEmpty())
        skipText() = QStringLiteral("the peer arp-scan is not installed (apt-get install arp-scan)");
    else if (!QFile::exists(QStringLiteral(MIRALTO_SENSOR_SIM)))
        skipText() = QStringLiteral("the device simulator is not built (cmake --build build --target sensor-sim)");
    if (!skipText().isEmpty())
        return -1;

    const QCoreApplication application(argc, argv);
    const QString prefix = QStringLiteral("mbfind-%1").arg(QCoreApplication::applicationPid());
    QTemporaryDir state;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MIRALTO_LAB_PREFIX"), prefix);
    environment.insert(QStringLiteral("MIRALTO_LAB_STATE_DIR"), state.filePath(QStringLiteral("lab")));
    environment.insert(QStringLiteral("MIRALTO_SENSOR_SIM"), QStringLiteral(MIRALTO_SENSOR_SIM));
    environment.insert(QStringLiteral("LAB_DEVICES"), QStringLiteral("3"));
    environment.insert(QStringLiteral("LAB_PC_IFACE"), pcInterface);
    environment.insert(QStringLiteral("LAB_DEV_IFACE"), QStringLiteral("bfd-dev0"));
    environment.insert(QStringLiteral("LAB_SIM_OPTIONS_2"),
                       QStringLiteral("--parameters 192.168.0.21,255.255.255.0,192.168.0.1"));
    environment.insert(QStringLiteral("LAB_SIM_OPTIONS_3"),
                       QStringLiteral("--parameters 192.168.0.26,255.255.255.0,192.168.0.1"));
    const auto lab = [&environment](const QString &command) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QStringLiteral("bash"), {QStringLiteral(MIRALTO_LAB_SCRIPT), command});
        return process.waitForFinished(waitLimitMs) && process.exitStatus() == QProcess::NormalExit &&
                process.exitCode() == 0;
    };
    int status = 1;
    if (lab(QStringLiteral("up"))) {
        environment.insert(QLatin1String(insideVariable), prefix);
        status = TestNetwork::runInside(prefix + QLatin1String("-pc"), QCoreApplication::arguments().mid(1),
                                        environment, -1);
    } else {
        bench::print(stderr, QStringLiteral("the lab could not be brought up"));
    }
    lab(QStringLiteral("down"));
    return status >= 0 ? status : 1;
}

QString whyNotInsideLab()
{
    return skipText();
}

// Every address of the pc namespace, as ip prints them.
QByteArray pcAddresses()
{
    QByteArray addresses;
    TestNetwork::ip({QStringLiteral("-o"), QStringLiteral("addr"), QStringLiteral("show")}, &addresses);
    return addresses;
}

struct Turn
{
    // From the start to the last device line, and to the end of the program.
    double lastListedMs = -1.0;
    double endedMs = -1.0;
    QByteArray output;
};

// Runs a program to its end, noting when the last of the devices was printed.
Turn timed(const QString &program, const QStringList &arguments, const QString &folder)
{
    Turn turn;
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    const auto allListed = [&turn] {
        return std::all_of(deviceMacs.cbegin(), deviceMacs.cend(),
                           [&turn](const QString &mac) { return turn.output.contains(mac.toLatin1()); });
    };
    while (process.state() != QProcess::NotRunning && clock.elapsed() < waitLimitMs) {
        process.waitForReadyRead(waitLimitMs);
        turn.output += process.readAllStandardOutput();
        if (turn.lastListedMs < 0 && allListed())
            turn.lastListedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(waitLimitMs);
    if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    turn.endedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    turn.output += process.readAllStandardOutput();
    if (turn.lastListedMs < 0 && allListed())
        turn.lastListedMs = turn.endedMs;
    return turn;
}

struct Contender
{
    QString name;
    // Whether the turn's output shows what is expected of it.
    std::function<Turn()> run;
    std::function<bool(const QByteArray &)> expected;
    std::vector<double> listedMs;
    std::vector<double> endedMs;
    int unexpected = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    const int outerStatus = bench::enterNamespaces(argc, argv, runInsideLab, whyNotInsideLab);
    if (outerStatus >= 0)
        return outerStatus;
    const QCoreApplication application(argc, argv);
    const int rounds = bench::setUp(5).count;

    // The staged program in a working folder of its own, whose filter passes the lab's devices.
    QTemporaryDir folder;
    QFile config(folder.filePath(QStringLiteral("config.xml")));
    if (!folder.isValid() ||
        TestNetwork::run(QStringLiteral("cp"),
                         {QStringLiteral("-R"), QStringLiteral("--preserve=mode"), QStringLiteral(MIRALTO_RUN_DIR "/."),
                          folder.path()}) != 0 ||
        !config.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        config.write("<config><macfilter>00:11:22</macfilter></config>\n") <= 0) {
        bench::print(stderr, QStringLiteral("cannot prepare the working folder"));
        return 1;
    }
    config.close();

    std::vector<Contender> contenders;
    contenders.push_back({QStringLiteral("miralto-cli find"),
                          [&folder] {
                              return timed(folder.filePath(QStringLiteral("miralto-cli")),
                                           {QStringLiteral("find"), QStringLiteral("--interface"), pcInterface,
                                            QStringLiteral("--subnet"), subnet},
                                           folder.path());
                          },
                          // One line a device, each with its parameters read.
                          [](const QByteArray &output) {
                              return output.count('\n') == deviceMacs.size() && !output.contains("not read");
                          },
                          {},
                          {},
                          0});
    contenders.push_back({QStringLiteral("arp-scan"),
                          [&folder] {
                              return timed(arpScanProgram(),
                                           {QStringLiteral("--quiet"), QStringLiteral("--plain"),
                                            QStringLiteral("--interface"), pcInterface, subnet},
                                           folder.path());
                          },
                          [](const QByteArray &output) { return output.count('\n') == deviceMacs.size(); },
                          {},
                          {},
                          0});

    const QByteArray addressesAtStart = pcAddresses();
    int addressesChanged = 0;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t turn = 0; turn < contenders.size(); ++turn) {
            Contender &contender = contenders[(turn + static_cast<std::size_t>(round)) % contenders.size()];
            TestNetwork::ip({QStringLiteral("neigh"), QStringLiteral("flush"), QStringLiteral("dev"), pcInterface});
            const Turn result = contender.run();
            if (result.endedMs < 0 || result.lastListedMs < 0 || !contender.expected(result.output)) {
                ++contender.unexpected;
                bench::print(stderr,
                             contender.name + QLatin1String(": unexpected outcome: ") +
                                     QString::fromUtf8(result.output));
                continue;
            }
            contender.listedMs.push_back(result.lastListedMs);
            contender.endedMs.push_back(result.endedMs);
            if (pcAddresses() != addressesAtStart) {
                ++addressesChanged;
                bench::print(stderr,
                             contender.name + QLatin1String(": the PC's addresses changed:\n") +
                                     QString::fromUtf8(pcAddresses()));
            }
        }
    }

    bench::print(stdout,
                 QStringLiteral("Search of %1 on a lab segment: %2 running devices, 250 empty addresses; "
                                "%3 rounds interleaved (medians; min-max)")
                         .arg(subnet)
                         .arg(deviceMacs.size())
                         .arg(rounds));
    for (const Contender &contender : contenders) {
        bench::print(stdout,
                     QStringLiteral("  %1 last device listed %2 ms, program ended %3 ms, unexpected outcomes: %4")
                             .arg(contender.name.leftJustified(18),
                                  bench::shown(bench::spreadOf(contender.listedMs), 0),
                                  bench::shown(bench::spreadOf(contender.endedMs), 0))
                             .arg(contender.unexpected));
    }
    bench::print(stdout,
                 QStringLiteral("PC's addresses identical before and after every search: %1")
                         .arg(addressesChanged == 0 ? QStringLiteral("yes") : QStringLiteral("NO")));
    bench::headline(QStringLiteral("find running devices in a /24, start to every device listed (ours: with its "
                                   "parameters read)"),
                    contenders[0].listedMs, contenders[1].listedMs, QStringLiteral("ms"), QStringLiteral("arp-scan"));
    const bool complete = contenders[0].unexpected == 0 && contenders[1].unexpected == 0;
    return complete && addressesChanged == 0 ? 0 : 1;
}
