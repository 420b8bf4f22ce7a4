// Benchmark, not a test: the main window and the Controller of the program,
// fed by a capture program that prints as fast as it can. A 5 ms timer in the
// GUI thread measures how late the window gets to its events (its longest
// stall), and the same timer in an independent minimal Qt process (stall_peer)
// running at the same time gives the peer's figure, while
//   - a scan of a silent segment runs,
//   - 200 000 lines of one device flood in,
//   - 10 000 distinct devices announce at once,
//   - 100 000 lines come from those 10 000 devices, all listed.
// It also prints the time until all 10 000 devices are listed, the memory per
// listed device (in a fresh process of its own: this program again, with
// --memory) and, for comparison, tcpdump -r formatting the same 10 000 frames
// and the cost of a Sensor object alone.
//
//   bench_gui_stall [DEVICES] [--quiet]
//
// DEVICES defaults to 10000. Built with the tests, never run by ctest.
#include "benchsupport.h"
#include "controller.h"
#include "mainwindow.h"
#include "modalcloser.h"
#include "netsh.h"
#include "pcapwriter.h"
#include "sensor.h"
#include "testfiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

const int tickMs = 5;
const int waitLimitMs = 600000;
const int floodLines = 200000;
const int idleScanMs = 2000;

// How late a 5 ms timer fires, at worst, while it runs.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        timer.setTimerType(Qt::PreciseTimer);
        connect(&timer, &QTimer::timeout, this, [this] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0)
                worst = std::max(worst, now - last - tickMs * 1000000LL);
            last = now;
        });
    }

    void start()
    {
        worst = 0;
        last = -1;
        clock.start();
        timer.start(tickMs);
    }

    // The longest lateness since start(), in milliseconds.
    double stop()
    {
        timer.stop();
        return static_cast<double>(worst) / 1e6;
    }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = -1;
    qint64 worst = 0;
};

// The peer: the same timer in a minimal Qt process of its own, asked for its
// longest lateness since it was asked last.
class StallPeer
{
public:
    bool start()
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(STALL_PEER), QStringList());
        return process.waitForStarted() && ask() >= 0;
    }

    ~StallPeer()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished();
        }
    }

    // Its longest lateness in ms since the last call; negative when it did not answer.
    double ask()
    {
        process.write("\n");
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(waitLimitMs))
                return -1.0;
        }
        return process.readLine().trimmed().toDouble();
    }

private:
    QProcess process;
};

// A phase's longest stall, ours and the peer's.
struct Stall
{
    double ours = 0.0;
    double peer = 0.0;
};

class Bench
{
public:
    Bench()
        : window(&controller)
        , list(window.findChild<QListWidget *>(QStringLiteral("listWidget_ScanResults")))
    {
        window.show();
    }

    bool prepare(bool withPeer)
    {
        if (withPeer && !peer.start())
            return false;
        controller.start();
        if (!bench::waitFor([] { return bench::pathSet.load(); }, waitLimitMs))
            return false;
        controller.mainWindowCmdHandler(Controller::CMD_SELECT_INTERFACE, QStringLiteral("lo"));
        return true;
    }

    // Runs one capture of the script until done() holds (or for the time
    // given when it is null); returns the worst stall and the time it took.
    template<typename Condition> bool capture(const QByteArray &script, Condition done, Stall *stall, qint64 *ms)
    {
        if (!writeFile(QStringLiteral("script.txt"), script))
            return false;
        QElapsedTimer elapsed;
        peer.ask();
        meter.start();
        elapsed.start();
        QMetaObject::invokeMethod(&window, "on_pushButton_Scan_clicked");
        const bool completed = bench::waitFor(done, waitLimitMs);
        *ms = elapsed.elapsed();
        stall->ours = meter.stop();
        stall->peer = peer.ask();
        QMetaObject::invokeMethod(&window, "on_pushButton_StopScan_clicked");
        return completed;
    }

    // CPU of this process while a scan of a silent segment runs, in ms.
    double silentScanCpuMs(int ms)
    {
        writeFile(QStringLiteral("script.txt"), QByteArray());
        QMetaObject::invokeMethod(&window, "on_pushButton_Scan_clicked");
        bench::waitFor([] { return false; }, 500);
        // The closer polls for dialogs: its wake-ups are not the program's.
        closer.reset();
        const qint64 before = bench::cpuMicroseconds();
        bench::waitFor([] { return false; }, ms);
        const qint64 used = bench::cpuMicroseconds() - before;
        closer = std::make_unique<ModalCloser>();
        QMetaObject::invokeMethod(&window, "on_pushButton_StopScan_clicked");
        return static_cast<double>(used) / 1000.0;
    }

    void clear() { QMetaObject::invokeMethod(&window, "on_pushButton_Clear_clicked"); }
    int listed() const { return list->count(); }

private:
    StallPeer peer;
    Controller controller;
    MainWindow window;
    QListWidget *list;
    StallMeter meter;
    std::unique_ptr<ModalCloser> closer = std::make_unique<ModalCloser>();
};

QByteArray announcementLine(int device)
{
    return QStringLiteral("08:54:25.767362 00:11:22:%1:%2:%3 > ff:ff:ff:ff:ff:ff, ethertype ARP (0x0806), length 42: "
                          "arp who-has 10.%4.%5.%6 tell 10.%4.%5.%6")
            .arg((device >> 16) & 0xff, 2, 16, QLatin1Char('0'))
            .arg((device >> 8) & 0xff, 2, 16, QLatin1Char('0'))
            .arg(device & 0xff, 2, 16, QLatin1Char('0'))
            .arg((device >> 16) & 0xff)
            .arg((device >> 8) & 0xff)
            .arg(device & 0xff)
            .toUtf8();
}

// CPU time a process has used so far, in milliseconds (utime and stime of
// /proc/PID/stat, in clock ticks of 10 ms).
double processCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray content = stat.readAll();
    // The fields after the command name, which is in parentheses.
    const QList<QByteArray> fields = content.mid(content.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? (fields.at(11).toDouble() + fields.at(12).toDouble()) * 10.0 : 0.0;
}

// What a Sensor object costs alone: time and memory for this many of them.
void sensorCost(int devices, double *microseconds, double *bytes)
{
    const qint64 memoryBefore = bench::residentBytes();
    QElapsedTimer elapsed;
    elapsed.start();
    std::vector<std::unique_ptr<Sensor>> sensors;
    for (int i = 1; i <= devices; ++i) {
        sensors.push_back(
                std::make_unique<Sensor>(QStringLiteral("00:11:22:%1").arg(i, 8, 16, QLatin1Char('0')), nullptr));
        sensors.back()->setIpParameters(QStringLiteral("10.1.2.3"), QStringLiteral("255.255.255.0"),
                                        QStringLiteral("0.0.0.0"));
    }
    *microseconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e3 / devices;
    *bytes = static_cast<double>(bench::residentBytes() - memoryBefore) / devices;
}

// Run mode --memory, in a fresh process: lists the devices at once and prints
// the resident memory that took per device, in bytes.
int printMemoryPerDevice(int devices)
{
    Bench bench;
    if (!bench.prepare(false))
        return 1;
    Stall stall;
    qint64 ms = 0;
    const qint64 memoryBefore = bench::residentBytes();
    if (!bench.capture(
                "announce " + QByteArray::number(devices) + " 1\n", [&] { return bench.listed() == devices; }, &stall,
                &ms))
        return 1;
    bench::print(stdout, QString::number(static_cast<double>(bench::residentBytes() - memoryBefore) / devices, 'f', 0));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::offscreenUnlessAsked();
    QApplication application(argc, argv);
    const bench::Options options = bench::setUp(10000);
    const int devices = options.count;
    if (!bench::peerInstalled(QStringLiteral("tcpdump")))
        return 1;

    QTemporaryDir folder;
    PcapWriter pcap(folder.filePath(QStringLiteral("devices.pcap")));
    for (int device = 1; device <= devices; ++device)
        pcap.announce(static_cast<quint32>(device), 0x0a000000U + static_cast<quint32>(device), 1000);
    if (!folder.isValid() || !pcap.close() || !QDir::setCurrent(folder.path()) ||
        !QFile::link(QStringLiteral(CAPTURE_DOUBLE), QStringLiteral("WinDump.exe")) ||
        !writeFile(QStringLiteral("listing.txt"), "1.lo (Loopback)\n")) {
        bench::print(stderr, QStringLiteral("cannot prepare the working folder"));
        return 1;
    }
    Netsh::setInterpreterProgram(QStringLiteral(MIRALTO_RUN_DIR "/cmd"));

    if (QCoreApplication::arguments().contains(QLatin1String("--memory")))
        return printMemoryPerDevice(devices);

    Bench bench;
    if (!bench.prepare(true)) {
        bench::print(stderr, QStringLiteral("the peer did not start or the capture wrapper got no folder"));
        return 1;
    }
    Stall idleStall;
    Stall floodStall;
    Stall devicesStall;
    Stall listedStall;
    qint64 idleMs = 0;
    qint64 floodMs = 0;
    qint64 devicesMs = 0;
    qint64 listedMs = 0;

    // A silent scan, without the timer that measures stalls, beside tcpdump
    // listening on an interface without ARP traffic; from half a second after
    // the start, for idleScanMs.
    QProcess idlePeer;
    idlePeer.setStandardOutputFile(QProcess::nullDevice());
    idlePeer.setStandardErrorFile(QProcess::nullDevice());
    idlePeer.start(bench::tcpdumpProgram(),
                   {QStringLiteral("-i"), QStringLiteral("lo"), QStringLiteral("-n"), QStringLiteral("-l"),
                    QStringLiteral("arp")});
    idlePeer.waitForStarted();
    const double ourIdleCpu = bench.silentScanCpuMs(idleScanMs);
    const double peerCpuBefore = processCpuMs(idlePeer.processId());
    bench::waitFor([] { return false; }, idleScanMs);
    const double peerIdleCpu = processCpuMs(idlePeer.processId()) - peerCpuBefore;
    idlePeer.kill();
    idlePeer.waitForFinished();

    QElapsedTimer idle;
    idle.start();
    bool completed = bench.capture(
            QByteArray(), [&] { return idle.elapsed() >= idleScanMs; }, &idleStall, &idleMs);
    const QByteArray lastDevice = announcementLine(devices + 1);
    completed = completed &&
            bench.capture(
                    "flood " + QByteArray::number(floodLines) + ' ' + announcementLine(1) + "\nwrite " + lastDevice +
                            "\\n\n",
                    [&] { return bench.listed() == 2; }, &floodStall, &floodMs);
    bench.clear();
    completed = completed &&
            bench.capture(
                    "announce " + QByteArray::number(devices) + " 1\n", [&] { return bench.listed() == devices; },
                    &devicesStall, &devicesMs);
    const int rounds = std::max(1, 100000 / devices);
    completed = completed &&
            bench.capture(
                    "announce " + QByteArray::number(devices) + ' ' + QByteArray::number(rounds) + "\nwrite " +
                            lastDevice + "\\n\n",
                    [&] { return bench.listed() == devices + 1; }, &listedStall, &listedMs);
    if (!completed) {
        bench::print(stderr, QStringLiteral("a capture did not complete"));
        return 1;
    }
    // The memory figure from a fresh process, which never held an earlier flood.
    QProcess fresh;
    fresh.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fresh.start(QCoreApplication::applicationFilePath(),
                {QString::number(devices), QStringLiteral("--quiet"), QStringLiteral("--memory")});
    const double bytesPerDevice = fresh.waitForFinished(waitLimitMs) && fresh.exitCode() == 0
            ? fresh.readAllStandardOutput().trimmed().toDouble()
            : -1.0;
    // tcpdump formats the frames of the same devices' announcements from a file.
    const double peerMs =
            std::max(0.0, bench::tcpdumpReadMs(folder.filePath(QStringLiteral("devices.pcap")), waitLimitMs));
    double sensorMicroseconds = 0.0;
    double sensorBytes = 0.0;
    sensorCost(devices, &sensorMicroseconds, &sensorBytes);

    const auto phase = [](const QString &what, const Stall &stall, qint64 ms) {
        bench::print(stdout,
                     QStringLiteral("%1 longest stall %2 ms, minimal Qt process %3 ms (%4 ms in all)")
                             .arg(what, -48)
                             .arg(stall.ours, 0, 'f', 1)
                             .arg(stall.peer, 0, 'f', 1)
                             .arg(ms));
    };
    phase(QStringLiteral("scan of a silent segment, %1 ms:").arg(idleScanMs), idleStall, idleMs);
    bench::print(stdout,
                 QStringLiteral("CPU while scanning a silent segment for %1 ms: ours %2 ms, tcpdump %3 ms")
                         .arg(idleScanMs)
                         .arg(ourIdleCpu, 0, 'f', 1)
                         .arg(peerIdleCpu, 0, 'f', 1));
    phase(QStringLiteral("%1-line flood of one device:").arg(floodLines), floodStall, floodMs);
    phase(QStringLiteral("%1 devices announcing at once:").arg(devices), devicesStall, devicesMs);
    phase(QStringLiteral("%1 lines with %2 devices listed:").arg(rounds * devices).arg(devices), listedStall, listedMs);
    bench::print(stdout,
                 QStringLiteral("%1 devices: all listed %2 ms after the capture began (tcpdump -r formats their "
                                "frames in %3 ms); %4 kB resident memory per listed device (fresh process)")
                         .arg(devices)
                         .arg(devicesMs)
                         .arg(peerMs, 0, 'f', 1)
                         .arg(bytesPerDevice / 1024.0, 0, 'f', 2));
    bench::print(stdout,
                 QStringLiteral("a Sensor object alone: %1 us and %2 kB a device")
                         .arg(sensorMicroseconds, 0, 'f', 1)
                         .arg(sensorBytes / 1024.0, 0, 'f', 2));
    bench::headline(QStringLiteral("longest GUI stall while capturing (worst of flood, devices, lines with devices "
                                   "listed)"),
                    std::max({floodStall.ours, devicesStall.ours, listedStall.ours}),
                    std::max({floodStall.peer, devicesStall.peer, listedStall.peer}), QStringLiteral("ms"),
                    QStringLiteral("minimal Qt process, same timer, same time"));
    return 0;
}
