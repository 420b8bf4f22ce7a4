// Benchmark, not a test: how many capture lines a second go into the
// Controller's device list, as shipped (the program's debug output on): the
// capture program reading a capture file through the capture wrapper, beside
// tcpdump -e -n -r formatting the same file, in interleaved rounds of the same
// run. A second figure feeds ready-made text from a program that prints as
// fast as it can: the wrapper and the list alone, without the formatting.
//
//   bench_windump_throughput [LINES] [--quiet]
//
// LINES defaults to 200000: announcements of one device, then one of another
// device, whose entry ends the round. Built with the tests, never run by ctest.
#include "benchsupport.h"
#include "controller.h"
#include "netsh.h"
#include "pcapwriter.h"
#include "testfiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <vector>

namespace {

const QString lastMac = QStringLiteral("00:11:22:00:00:02");
const int waitLimitMs = 600000;
const int rounds = 5;

QByteArray announcement(const QString &mac, const QString &ip)
{
    return QStringLiteral("08:54:25.767362 %1 > ff:ff:ff:ff:ff:ff, ethertype ARP (0x0806), length 42: arp who-has %2 "
                          "tell %2")
            .arg(mac, ip)
            .toUtf8();
}

struct Figures
{
    double linesPerSecond = 0.0;
    double cpuMicrosecondsPerLine = 0.0;
};

// The whole road of a scan: the Controller parses every line into its list.
bool captureToDeviceList(int lines, Figures *figures)
{
    Controller controller;
    bool lastListed = false;
    QObject::connect(
            &controller, &Controller::sigControllerNewItem, &controller,
            [&](Controller::itemId, const QString &name) { lastListed = lastListed || name.contains(lastMac); });
    bench::pathSet = false;
    controller.start();
    // The Controller's thread gives the wrapper its folder; the selection needs it.
    if (!bench::waitFor([] { return bench::pathSet.load(); }, waitLimitMs))
        return false;
    controller.mainWindowCmdHandler(Controller::CMD_SELECT_INTERFACE, QStringLiteral("lo"));
    QElapsedTimer wall;
    wall.start();
    const qint64 cpuStart = bench::cpuMicroseconds();
    controller.mainWindowCmdHandler(Controller::CMD_START_SCAN, QString());
    if (!bench::waitFor([&] { return lastListed; }, waitLimitMs))
        return false;
    figures->linesPerSecond = lines * 1000.0 / static_cast<double>(std::max<qint64>(1, wall.elapsed()));
    figures->cpuMicrosecondsPerLine = static_cast<double>(bench::cpuMicroseconds() - cpuStart) / lines;
    controller.mainWindowCmdHandler(Controller::CMD_STOP_SCAN, QString());
    return true;
}

// The shipped capture program in place of WinDump.exe, reading the capture
// file in place of the interface it is asked for ("-i N"), with every other
// option the wrapper gives it.
QByteArray captureFileReader(const QString &pcap)
{
    return QStringLiteral("#!/bin/sh\n"
                          "for argument do\n"
                          "    shift\n"
                          "    case $argument in\n"
                          "    \"-i \"*) set -- \"$@\" -r '%1' ;;\n"
                          "    *) set -- \"$@\" \"$argument\" ;;\n"
                          "    esac\n"
                          "done\n"
                          "exec '%2' \"$@\"\n")
            .arg(pcap, QStringLiteral(MIRALTO_RUN_DIR "/WinDump.exe"))
            .toUtf8();
}

double linesPerSecond(int lines, double ms)
{
    return lines * 1000.0 / std::max(1.0, ms);
}

} // namespace

int main(int argc, char *argv[])
{
    bench::offscreenUnlessAsked();
    QApplication application(argc, argv);
    const bench::Options options = bench::setUp(200000);
    const int lines = options.count;
    if (!bench::peerInstalled(QStringLiteral("tcpdump")))
        return 1;

    QTemporaryDir folder;
    const QString pcapPath = folder.filePath(QStringLiteral("frames.pcap"));
    PcapWriter pcap(pcapPath);
    for (int i = 0; i < lines; ++i)
        pcap.announce(1, 0x0a000001U, 1000);
    pcap.announce(2, 0x0a000002U, 1000);
    const QString shipped = folder.filePath(QStringLiteral("shipped"));
    const QString readyMade = folder.filePath(QStringLiteral("ready-made"));
    if (!folder.isValid() || !pcap.close() || !QDir().mkpath(shipped) || !QDir().mkpath(readyMade) ||
        !writeFile(shipped + QLatin1String("/WinDump.exe"), captureFileReader(pcapPath)) ||
        !QFile::setPermissions(shipped + QLatin1String("/WinDump.exe"),
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
        !QFile::link(QStringLiteral(CAPTURE_DOUBLE), readyMade + QLatin1String("/WinDump.exe")) ||
        !writeFile(readyMade + QLatin1String("/listing.txt"), "1.lo (Loopback)\n") ||
        !writeFile(readyMade + QLatin1String("/script.txt"),
                   "flood " + QByteArray::number(lines) + ' ' +
                           announcement(QStringLiteral("00:11:22:00:00:01"), QStringLiteral("10.0.0.1")) + "\nwrite " +
                           announcement(lastMac, QStringLiteral("10.0.0.2")) + "\\n\n")) {
        bench::print(stderr, QStringLiteral("cannot prepare the working folder"));
        return 1;
    }
    Netsh::setInterpreterProgram(QStringLiteral(MIRALTO_RUN_DIR "/cmd"));

    bench::print(stdout,
                 QStringLiteral("%1 frames of a device announcement, then one of another device; debug output %2; "
                                "%3 interleaved rounds")
                         .arg(lines)
                         .arg(options.keepLog ? QStringLiteral("on (standard error)") : QStringLiteral("dropped"))
                         .arg(rounds));
    std::vector<double> ours;
    std::vector<double> oursCpu;
    std::vector<double> readyMadeOurs;
    std::vector<double> peers;
    for (int round = 0; round < rounds; ++round) {
        Figures road;
        Figures text;
        // The same frames: the capture program reads the file into the list,
        // tcpdump formats it as fast as it can, then the ready-made text.
        const bool completed = QDir::setCurrent(shipped) && captureToDeviceList(lines + 1, &road);
        const double peerMs = completed ? bench::tcpdumpReadMs(pcapPath, waitLimitMs) : -1.0;
        if (peerMs < 0 || !QDir::setCurrent(readyMade) || !captureToDeviceList(lines + 1, &text)) {
            bench::print(stderr, QStringLiteral("the capture did not complete"));
            return 1;
        }
        const double peerLinesPerSecond = linesPerSecond(lines + 1, peerMs);
        bench::print(stdout,
                     QStringLiteral("round %1: capture program -r -> wrapper -> device list %2 lines/s (%3 us CPU a "
                                    "line in this process); tcpdump -e -n -r %4 lines/s; ready-made text -> wrapper -> "
                                    "device list %5 lines/s")
                             .arg(round + 1)
                             .arg(road.linesPerSecond, 0, 'f', 0)
                             .arg(road.cpuMicrosecondsPerLine, 0, 'f', 2)
                             .arg(peerLinesPerSecond, 0, 'f', 0)
                             .arg(text.linesPerSecond, 0, 'f', 0));
        ours.push_back(road.linesPerSecond);
        oursCpu.push_back(road.cpuMicrosecondsPerLine);
        readyMadeOurs.push_back(text.linesPerSecond);
        peers.push_back(peerLinesPerSecond);
    }
    bench::print(stdout, QStringLiteral("median CPU a line on our road: %1 us").arg(bench::median(oursCpu), 0, 'f', 2));
    bench::headline(QStringLiteral("capture file into the device list, as shipped"), ours, peers,
                    QStringLiteral("lines/s"), QStringLiteral("tcpdump -e -n -r"));
    bench::headline(QStringLiteral("ready-made text into the device list (no formatting)"), readyMadeOurs, peers,
                    QStringLiteral("lines/s"), QStringLiteral("tcpdump -e -n -r"));
    return 0;
}
