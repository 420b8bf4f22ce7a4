#ifndef BENCHSUPPORT_H
#define BENCHSUPPORT_H

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <atomic>
#include <cstdio>

// What the capture benchmarks share: their command line, their debug output
// and their waits.
namespace bench {

// "[COUNT] [--log]": how many lines or frames, and whether debug output is shown.
struct Options
{
    int count;
    bool keepLog;
};

// The message handler is a plain function: it finds its state here.
inline std::atomic<bool> keepLog {false}; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
inline std::atomic<bool> pathSet {false}; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

inline void print(FILE *stream, const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stream);
}

// Notes when a capture wrapper has its folder; prints only with --log (on
// standard error, as the program does, with its cost).
inline void handleMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.startsWith(QLatin1String("[WINDUMP] Set path")))
        pathSet = true;
    if (keepLog)
        print(stderr, message);
}

inline Options setUp(int defaultCount)
{
    const QStringList arguments = QCoreApplication::arguments();
    Options options {defaultCount, arguments.contains(QStringLiteral("--log"))};
    for (const QString &argument : arguments.mid(1)) {
        if (argument.toInt() > 0)
            options.count = argument.toInt();
    }
    keepLog = options.keepLog;
    qInstallMessageHandler(handleMessage);
    return options;
}

// Runs the event loop until done() holds; false when the limit ran out first.
template<typename Condition> bool waitFor(Condition done, int limitMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

} // namespace bench

#endif // BENCHSUPPORT_H
