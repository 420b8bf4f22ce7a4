// Benchmark, not a test: how many capture lines a second go from a capture
// program that prints as fast as it can, through the capture wrapper, to its
// owner; once to an owner that only fetches each line, once into the
// Controller's device list.
//
//   bench_windump_throughput [LINES] [--log]
//
// LINES defaults to 200000. Debug output is dropped unless --log is given
// (then it goes to standard error, as in the program, and costs its share).
// Built with the tests, never run by ctest.
#include "benchsupport.h"
#include "controller.h"
#include "netsh.h"
#include "windump.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <sys/resource.h>

namespace {

const QString floodMac = QStringLiteral("00:11:22:00:00:01");
const QString lastMac = QStringLiteral("00:11:22:00:00:02");
const int waitLimitMs = 600000;

QByteArray announcement(const QString &mac, const QString &ip)
{
    return QStringLiteral("08:54:25.767362 %1 > ff:ff:ff:ff:ff:ff, ethertype ARP (0x0806), length 42: arp who-has %2 "
                          "tell %2")
            .arg(mac, ip)
            .toUtf8();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// CPU time of this process (all its threads), in microseconds: the figure
// that other load on the machine does not change.
qint64 cpuMicroseconds()
{
    struct rusage usage
    {
    };
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec +
            usage.ru_stime.tv_usec;
}

// Wall and CPU time of one road, from its start.
class Measure
{
public:
    Measure()
        : cpuStart(cpuMicroseconds())
    {
        wall.start();
    }

    void report(const QString &road, int lines) const
    {
        const qint64 elapsedMs = wall.elapsed();
        const double cpuPerLine = static_cast<double>(cpuMicroseconds() - cpuStart) / lines;
        const double perSecond = elapsedMs > 0 ? lines * 1000.0 / static_cast<double>(elapsedMs) : 0.0;
        bench::print(stdout,
                     QStringLiteral("%1 %2 lines in %3 ms: %4 lines/s, %5 us CPU a line")
                             .arg(road, -42)
                             .arg(lines, 8)
                             .arg(elapsedMs, 7)
                             .arg(perSecond, 9, 'f', 0)
                             .arg(cpuPerLine, 6, 'f', 1));
    }

private:
    QElapsedTimer wall;
    qint64 cpuStart;
};

// The wrapper alone: its owner fetches every announced line, until the last.
bool wrapperToOwner(const QString &folder, int lines)
{
    Windump windump;
    if (!windump.setPath(folder) || !windump.selectInterface(QStringLiteral("lo")) || !windump.isReady())
        return false;
    windump.start();
    bool lastSeen = false;
    int fetched = 0;
    QObject::connect(&windump, &Windump::sigWindumpCaptureEvent, &windump, [&](int eventId) {
        QByteArray line;
        if (windump.getLine(eventId, &line)) {
            ++fetched;
            lastSeen = lastSeen || line.contains(lastMac.toUtf8());
        }
    });
    const Measure measure;
    windump.startCapture(nullptr, QStringLiteral("arp"), Windump::NOTIFY_EACH_LINE);
    if (!bench::waitFor([&] { return lastSeen; }, waitLimitMs))
        return false;
    measure.report(QStringLiteral("capture program -> wrapper -> owner"), lines);
    bench::print(stdout,
                 QStringLiteral("%1 %2 stored lines fetched (chunk ends add lone line feeds)")
                         .arg(QString(), -42)
                         .arg(fetched, 8));
    windump.stopCapture();
    return true;
}

// The whole road of a scan: the Controller parses every line into its list.
bool wrapperToDeviceList(int lines)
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
    const Measure measure;
    controller.mainWindowCmdHandler(Controller::CMD_START_SCAN, QString());
    if (!bench::waitFor([&] { return lastListed; }, waitLimitMs))
        return false;
    measure.report(QStringLiteral("capture program -> wrapper -> device list"), lines);
    controller.mainWindowCmdHandler(Controller::CMD_STOP_SCAN, QString());
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const bench::Options options = bench::setUp(200000);
    const int lines = options.count;

    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path()) ||
        !QFile::link(QStringLiteral(CAPTURE_DOUBLE), QStringLiteral("WinDump.exe")) ||
        !writeFile(QStringLiteral("listing.txt"), "1.lo (Loopback)\n") ||
        !writeFile(QStringLiteral("script.txt"),
                   "flood " + QByteArray::number(lines) + ' ' + announcement(floodMac, QStringLiteral("10.0.0.1")) +
                           "\nwrite " + announcement(lastMac, QStringLiteral("10.0.0.2")) + "\\n\n")) {
        bench::print(stderr, QStringLiteral("cannot prepare the working folder"));
        return 1;
    }
    Netsh::setInterpreterProgram(QStringLiteral(MIRALTO_RUN_DIR "/cmd"));

    bench::print(stdout,
                 QStringLiteral("%1 lines of a device announcement, then one of another device; debug output %2")
                         .arg(lines)
                         .arg(options.keepLog ? QStringLiteral("on") : QStringLiteral("dropped")));
    if (!wrapperToOwner(folder.path(), lines + 1) || !wrapperToDeviceList(lines + 1)) {
        bench::print(stderr, QStringLiteral("the capture did not complete"));
        return 1;
    }
    return 0;
}
