// The GUI stall benchmark's peer: a minimal Qt GUI process, independent of
// Miralto, running the same 5 ms timer. Each line on its standard input asks
// for the longest lateness since the line before (in milliseconds, one line on
// its standard output); it ends when its input closes.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication application(argc, argv);
    const int tickMs = 5;
    QElapsedTimer clock;
    qint64 last = -1;
    qint64 worst = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0)
            worst = std::max(worst, now - last - tickMs * 1000000LL);
        last = now;
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char byte = 0;
        if (read(STDIN_FILENO, &byte, 1) != 1) {
            QGuiApplication::quit();
            return;
        }
        if (byte != '\n')
            return;
        std::printf("%.3f\n", static_cast<double>(worst) / 1e6);
        std::fflush(stdout);
        worst = 0;
    });
    clock.start();
    timer.start(tickMs);
    return QGuiApplication::exec();
}
