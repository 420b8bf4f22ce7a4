#ifndef BENCHSUPPORT_H
#define BENCHSUPPORT_H

#include "netnspair.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

// What the capture benchmarks share: their command line, the program's own
// debug output, blocking waits, and the figures they print.
namespace bench {

// "[COUNT] [--quiet]": how many lines, frames or devices; --quiet drops the
// program's debug output (by default it goes to standard error, as the
// program's does, and costs its share).
struct Options
{
    int count;
    bool keepLog;
};

// The message handler is a plain function: it finds its state here.
inline std::atomic<bool> keepLog {true}; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
inline std::atomic<bool> pathSet {false}; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

inline void print(FILE *stream, const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stream);
    std::fflush(stream);
}

// Notes when a capture wrapper has its folder (from any thread); writes every message to
// standard error as the default handler does.
inline void handleMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.startsWith(QLatin1String("[WINDUMP] Set path"))) {
        pathSet = true;
        // Wakes a waitFor() asleep in the main thread's event loop.
        QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    }
    if (keepLog)
        print(stderr, message);
}

inline Options setUp(int defaultCount)
{
    const QStringList arguments = QCoreApplication::arguments();
    Options options {defaultCount, !arguments.contains(QStringLiteral("--quiet"))};
    for (const QString &argument : arguments.mid(1)) {
        if (argument.toInt() > 0)
            options.count = argument.toInt();
    }
    keepLog = options.keepLog;
    qInstallMessageHandler(handleMessage);
    return options;
}

// Before the application object: windows on the offscreen platform, unless
// another platform was asked for.
inline void offscreenUnlessAsked()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// What a benchmark that runs inside network namespaces of its own does first.
// The outer run makes them, runs the same program inside and removes them
// (runInside, by default a namespace pair): the outer run's exit status, or 1
// with the reason when they cannot be made here (skipReason). Inside: -1, with
// the offscreen platform unless another was asked for; main goes on.
inline int enterNamespaces(int argc, char **argv, int (*runInside)(int, char **) = NetnsPair::runInside,
                           QString (*skipReason)() = NetnsPair::skipReason)
{
    const int outerStatus = runInside(argc, argv);
    if (outerStatus >= 0)
        return outerStatus;
    if (!skipReason().isEmpty()) {
        print(stderr, QLatin1String("cannot run: ") + skipReason());
        return 1;
    }
    offscreenUnlessAsked();
    return -1;
}

// Runs the event loop, asleep until an event comes, until done() holds; false
// when the limit ran out first.
template<typename Condition> bool waitFor(Condition done, int limitMs)
{
    bool expired = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&expired] { expired = true; });
    limit.start(limitMs);
    while (!done()) {
        if (expired)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// CPU time of this process (all its threads), in microseconds.
inline qint64 cpuMicroseconds()
{
    struct rusage usage
    {
    };
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec +
            usage.ru_stime.tv_usec;
}

// Resident memory of this process, in bytes.
inline qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4096 : 0;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The peer program, from the system's folders only; empty when it is not installed.
inline QString tcpdumpProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("tcpdump"), {"/usr/sbin", "/usr/bin"});
}

// Whether a peer program is installed in the system's folders; when it is
// not, says so as the reason the benchmark cannot run.
inline bool peerInstalled(const QString &program)
{
    if (!QStandardPaths::findExecutable(program, {"/usr/sbin", "/usr/bin"}).isEmpty())
        return true;
    print(stderr, QStringLiteral("cannot run: the peer %1 is not installed (apt-get install %1)").arg(program));
    return false;
}

// Milliseconds the peer takes to format the frames of a capture file as fast
// as it can (tcpdump -e -n -r), its output dropped; negative when it is not
// installed, fails, or takes longer than limitMs.
inline double tcpdumpReadMs(const QString &pcap, int limitMs)
{
    const QString tcpdump = tcpdumpProgram();
    if (tcpdump.isEmpty())
        return -1.0;
    QProcess peer;
    peer.setStandardOutputFile(QProcess::nullDevice());
    peer.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer wall;
    wall.start();
    peer.start(tcpdump, {QStringLiteral("-e"), QStringLiteral("-n"), QStringLiteral("-r"), pcap});
    if (!peer.waitForFinished(limitMs) || peer.exitStatus() != QProcess::NormalExit || peer.exitCode() != 0)
        return -1.0;
    return static_cast<double>(wall.nsecsElapsed()) / 1e6;
}

// The one line a benchmark ends with: what, our figure, the peer's figure of
// the same run, and their ratio.
inline void headline(const QString &what, double ours, double peer, const QString &unit, const QString &peerName)
{
    print(stdout,
          QStringLiteral("%1: ours %2 %3, %4 %5 %3, ratio %6")
                  .arg(what)
                  .arg(ours, 0, 'f', ours < 10 ? 2 : 0)
                  .arg(unit, peerName)
                  .arg(peer, 0, 'f', peer < 10 ? 2 : 0)
                  .arg(peer > 0 ? ours / peer : 0.0, 0, 'f', 2));
}

// A figure over rounds: its median and its range.
struct Spread
{
    double median;
    double least;
    double most;
};

inline Spread spreadOf(const std::vector<double> &values)
{
    if (values.empty())
        return {0.0, 0.0, 0.0};
    const auto [least, most] = std::minmax_element(values.cbegin(), values.cend());
    return {median(values), *least, *most};
}

inline QString shown(const Spread &spread, int decimals)
{
    return QStringLiteral("%1 (%2-%3)")
            .arg(spread.median, 0, 'f', decimals)
            .arg(spread.least, 0, 'f', decimals)
            .arg(spread.most, 0, 'f', decimals);
}

// The headline over rounds that ran ours and the peer's turn by turn: each
// figure's median (min-max), and the ratio of each round's pair.
inline void headline(const QString &what, const std::vector<double> &ours, const std::vector<double> &peers,
                     const QString &unit, const QString &peerName)
{
    std::vector<double> ratios;
    for (std::size_t round = 0; round < std::min(ours.size(), peers.size()); ++round) {
        if (peers.at(round) > 0)
            ratios.push_back(ours.at(round) / peers.at(round));
    }
    const Spread our = spreadOf(ours);
    const Spread peer = spreadOf(peers);
    print(stdout,
          QStringLiteral("%1: ours %2 %3, %4 %5 %3, ratio %6 over %7 rounds (medians, min-max)")
                  .arg(what, shown(our, our.median < 10 ? 2 : 0), unit, peerName, shown(peer, peer.median < 10 ? 2 : 0),
                       shown(spreadOf(ratios), 2))
                  .arg(ratios.size()));
}

} // namespace bench

#endif // BENCHSUPPORT_H
