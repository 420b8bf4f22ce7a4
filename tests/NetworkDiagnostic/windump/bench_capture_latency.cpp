// Benchmark, not a test: inside a namespace pair of its own (root), the time
// from an ARP announcement on the wire (the kernel's capture time stamp) to its
// entry in the Controller's device list, beside an independent peer that
// captures the same frames: tcpdump --immediate-mode, read by a thread of its
// own that blocks on tcpdump's output. The program's debug output is on.
//
//   bench_capture_latency [ANNOUNCEMENTS] [--quiet]
//
// ANNOUNCEMENTS (default 40) go out 100 ms apart, each for another address,
// so that each one changes the device's entry. They are sent by one shell in
// the device's namespace, and the peer reads its lines only after the frames:
// neither takes CPU from the program while a frame travels.
#include "benchsupport.h"
#include "controller.h"
#include "netnspair.h"
#include "netsh.h"
#include "testnetwork.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

namespace {

const QString standIn = QStringLiteral(MIRALTO_RUN_DIR "/WinDump.exe");
const int spacingMs = 100;
const int waitLimitMs = 30000;
const qint64 microsecondsADay = 86400LL * 1000000LL;

// Now, in microseconds since midnight UTC: the capture program prints its time
// stamps as the time of day, and runs here with TZ=UTC.
qint64 timeOfDayNow()
{
    struct timespec now
    {
    };
    clock_gettime(CLOCK_REALTIME, &now);
    return (now.tv_sec % 86400) * 1000000LL + now.tv_nsec / 1000;
}

// "HH:MM:SS.uuuuuu" at the head of a capture line, in microseconds; -1 if none.
qint64 timeOfDayOf(const QString &line)
{
    static const QRegularExpression stamp(QStringLiteral("^(\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d{6}) "));
    const QRegularExpressionMatch match = stamp.match(line);
    if (!match.hasMatch())
        return -1;
    return ((match.captured(1).toLongLong() * 60 + match.captured(2).toLongLong()) * 60 +
            match.captured(3).toLongLong()) *
            1000000LL +
            match.captured(4).toLongLong();
}

qint64 since(qint64 stamp, qint64 now)
{
    const qint64 difference = now - stamp;
    return difference < 0 ? difference + microsecondsADay : difference;
}

void printFigures(const QString &what, std::vector<qint64> microseconds,
                  const QString &counted = QStringLiteral("frames"))
{
    if (microseconds.empty()) {
        bench::print(stdout, QStringLiteral("%1 no figures").arg(what, -46));
        return;
    }
    std::sort(microseconds.begin(), microseconds.end());
    const auto at = [&](double share) {
        const auto index = static_cast<std::size_t>(share * static_cast<double>(microseconds.size() - 1));
        return static_cast<double>(microseconds.at(index)) / 1000.0;
    };
    bench::print(stdout,
                 QStringLiteral("%1 median %2 ms, p90 %3 ms, max %4 ms (%5 %6)")
                         .arg(what, -46)
                         .arg(at(0.5), 7, 'f', 2)
                         .arg(at(0.9), 7, 'f', 2)
                         .arg(at(1.0), 7, 'f', 2)
                         .arg(microseconds.size())
                         .arg(counted));
}

// The peer: tcpdump --immediate-mode on the same interface, its output read
// by this thread alone, blocking; notes when each line arrived and leaves
// reading the lines for later, so that it takes no CPU from the program under
// test while the frames come.
class PeerReader : public QThread
{
public:
    struct Sighting
    {
        qint64 onWire;
        qint64 read;
    };

    explicit PeerReader(QString interfaceName)
        : interfaceName(std::move(interfaceName))
    { }

    ~PeerReader() override
    {
        stopping = true;
        wait();
    }

    bool started()
    {
        const QMutexLocker lock(&mutex);
        while (state == 0)
            changed.wait(&mutex);
        return state > 0;
    }

    bool saw(const QString &address)
    {
        const QMutexLocker lock(&mutex);
        readArrivals();
        return sightings.contains(address);
    }

    // Waits until every address was seen, at most limitMs; whether it was.
    bool waitForSightings(const QStringList &addresses, int limitMs)
    {
        QDeadlineTimer deadline(limitMs);
        const QMutexLocker lock(&mutex);
        for (;;) {
            readArrivals();
            if (std::all_of(addresses.cbegin(), addresses.cend(),
                            [this](const QString &address) { return sightings.contains(address); }))
                return true;
            if (!arrived.wait(&mutex, deadline))
                return false;
        }
    }

    Sighting sighting(const QString &address)
    {
        const QMutexLocker lock(&mutex);
        readArrivals();
        return sightings.value(address);
    }

protected:
    void run() override
    {
        QProcess tcpdump;
        tcpdump.start(QStringLiteral("tcpdump"),
                      {QStringLiteral("-i"), interfaceName, QStringLiteral("-e"), QStringLiteral("-n"),
                       QStringLiteral("-l"), QStringLiteral("--immediate-mode"), QStringLiteral("arp")});
        const bool running = tcpdump.waitForStarted();
        {
            const QMutexLocker lock(&mutex);
            state = running ? 1 : -1;
            changed.wakeAll();
        }
        while (running && !stopping) {
            if (!tcpdump.waitForReadyRead(200))
                continue;
            const qint64 now = timeOfDayNow();
            const QMutexLocker lock(&mutex);
            while (tcpdump.canReadLine())
                arrivals.push_back({now, tcpdump.readLine()});
            arrived.wakeAll();
        }
        tcpdump.kill();
        tcpdump.waitForFinished();
    }

private:
    // The first sighting of each announcement among the lines read so far.
    void readArrivals()
    {
        static const QRegularExpression request(QStringLiteral("who-has ([0-9.]+)(?: \\([^)]*\\))? tell ([0-9.]+)"));
        for (const auto &arrival : arrivals) {
            const QString line = QString::fromUtf8(arrival.second);
            const QRegularExpressionMatch match = request.match(line);
            if (match.hasMatch() && match.captured(1) == match.captured(2) && !sightings.contains(match.captured(1)))
                sightings.insert(match.captured(1), Sighting {timeOfDayOf(line), arrival.first});
        }
        arrivals.clear();
    }

    const QString interfaceName;
    std::atomic<bool> stopping {false};
    QMutex mutex;
    QWaitCondition changed;
    QWaitCondition arrived;
    int state = 0;
    std::vector<std::pair<qint64, QByteArray>> arrivals;
    QHash<QString, Sighting> sightings;
};

// What the capture thread's hand-off costs by itself on this machine: a
// queued call from an idle thread to the idle GUI thread, every 20 ms.
std::vector<qint64> handOffTimes(int count)
{
    std::vector<qint64> times;
    std::atomic<qint64> sentAt {0};
    QObject receiver;
    QThread senderThread;
    QTimer pace;
    pace.setInterval(20);
    pace.moveToThread(&senderThread);
    // The timer fires in the sender thread: the first connection notes the
    // time there, the second is queued to the receiver in the GUI thread.
    QObject::connect(&pace, &QTimer::timeout, [&sentAt] { sentAt = timeOfDayNow(); });
    QObject::connect(&pace, &QTimer::timeout, &receiver,
                     [&times, &sentAt] { times.push_back(since(sentAt, timeOfDayNow())); });
    QObject::connect(&senderThread, &QThread::started, &pace, QOverload<>::of(&QTimer::start));
    senderThread.start();
    bench::waitFor([&] { return times.size() >= static_cast<std::size_t>(count); }, waitLimitMs);
    QMetaObject::invokeMethod(&pace, "stop", Qt::BlockingQueuedConnection);
    senderThread.quit();
    senderThread.wait();
    return times;
}

QString announcedAddress(int round)
{
    return QStringLiteral("10.77.%1.%2").arg(1 + round / 200).arg(10 + round % 200);
}

} // namespace

int main(int argc, char *argv[])
{
    const int outerStatus = bench::enterNamespaces(argc, argv);
    if (outerStatus >= 0)
        return outerStatus;
    qputenv("TZ", "UTC");
    tzset();
    QApplication application(argc, argv);
    const int rounds = bench::setUp(40).count;
    if (!bench::peerInstalled(QStringLiteral("tcpdump")))
        return 1;

    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path()) || !QFile::link(standIn, QStringLiteral("WinDump.exe"))) {
        bench::print(stderr, QStringLiteral("cannot prepare the working folder"));
        return 1;
    }
    Netsh::setInterpreterProgram(QStringLiteral(MIRALTO_RUN_DIR "/cmd"));
    for (int round = 0; round < rounds; ++round) {
        TestNetwork::run(QStringLiteral("ip"),
                         {QStringLiteral("-n"), NetnsPair::deviceNamespace(), QStringLiteral("addr"),
                          QStringLiteral("add"), announcedAddress(round) + QLatin1String("/32"), QStringLiteral("dev"),
                          NetnsPair::deviceInterface()});
    }

    Controller controller;
    QHash<QString, qint64> listedAt;
    QObject::connect(&controller, &Controller::sigControllerNewItem, &controller,
                     [&](Controller::itemId, const QString &name) {
                         const qint64 now = timeOfDayNow();
                         const QString address = name.section(QLatin1String(" - IP "), 1);
                         if (!listedAt.contains(address))
                             listedAt.insert(address, now);
                     });
    controller.start();
    PeerReader reader(NetnsPair::pcInterface());
    reader.start();
    if (!bench::waitFor([] { return bench::pathSet.load(); }, waitLimitMs) || !reader.started()) {
        bench::print(stderr, QStringLiteral("the capture could not be set up"));
        return 1;
    }
    controller.mainWindowCmdHandler(Controller::CMD_SELECT_INTERFACE, NetnsPair::pcInterface());
    controller.mainWindowCmdHandler(Controller::CMD_START_SCAN, QString());

    // Both captures are open once both have seen the device.
    {
        const Announcer announcer(NetnsPair::deviceAddress());
        if (!bench::waitFor(
                    [&] {
                        return listedAt.contains(NetnsPair::deviceAddress()) && reader.saw(NetnsPair::deviceAddress());
                    },
                    waitLimitMs)) {
            bench::print(stderr, QStringLiteral("the device was never listed"));
            return 1;
        }
    }

    // One shell in the device's namespace sends the announcements, so that
    // no sender process of this program starts or ends while frames come.
    QStringList sendAll = NetnsPair::announceCommand(QStringLiteral("$address"), 1).mid(3);
    sendAll.replace(sendAll.size() - 1, QStringLiteral("\"$address\""));
    const QStringList senderArguments {QStringLiteral("netns"),
                                       QStringLiteral("exec"),
                                       NetnsPair::deviceNamespace(),
                                       QStringLiteral("sh"),
                                       QStringLiteral("-c"),
                                       QStringLiteral("for address; do %1 & sleep %2; done; wait")
                                               .arg(sendAll.join(QLatin1Char(' ')))
                                               .arg(spacingMs / 1000.0),
                                       QStringLiteral("sh")};
    QStringList addresses;
    for (int round = 0; round < rounds; ++round)
        addresses << announcedAddress(round);
    QProcess sender;
    sender.start(QStringLiteral("ip"), senderArguments + addresses);
    bench::waitFor(
            [&] {
                return std::all_of(addresses.cbegin(), addresses.cend(),
                                   [&](const QString &address) { return listedAt.contains(address); });
            },
            waitLimitMs);
    reader.waitForSightings(addresses, waitLimitMs);
    controller.mainWindowCmdHandler(Controller::CMD_STOP_SCAN, QString());
    sender.waitForFinished();

    std::vector<qint64> toEntry;
    std::vector<qint64> toLine;
    for (int round = 0; round < rounds; ++round) {
        const QString address = announcedAddress(round);
        if (!reader.saw(address))
            continue;
        const PeerReader::Sighting sighting = reader.sighting(address);
        toLine.push_back(since(sighting.onWire, sighting.read));
        if (listedAt.contains(address))
            toEntry.push_back(since(sighting.onWire, listedAt.value(address)));
    }
    bench::print(stdout,
                 QStringLiteral("%1 announcements, %2 ms apart, in namespace pair %3 / %4")
                         .arg(rounds)
                         .arg(spacingMs)
                         .arg(NetnsPair::pcNamespace(), NetnsPair::deviceNamespace()));
    printFigures(QStringLiteral("wire -> line read from tcpdump --immediate-mode"), toLine);
    printFigures(QStringLiteral("wire -> entry in the device list"), toEntry);
    printFigures(QStringLiteral("a queued call between idle threads (one step)"), handOffTimes(rounds),
                 QStringLiteral("calls"));
    if (QStandardPaths::findExecutable(QStringLiteral("netdiscover")).isEmpty())
        bench::print(stdout, QStringLiteral("netdiscover is not installed: no figure of it"));
    const auto medianMs = [](const std::vector<qint64> &microseconds) {
        std::vector<double> values;
        values.reserve(microseconds.size());
        for (const qint64 value : microseconds)
            values.push_back(static_cast<double>(value) / 1000.0);
        return bench::median(values);
    };
    bench::headline(QStringLiteral("ARP on the wire to device list entry, median"), medianMs(toEntry), medianMs(toLine),
                    QStringLiteral("ms"), QStringLiteral("tcpdump --immediate-mode"));
    return 0;
}
