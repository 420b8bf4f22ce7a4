// Helper of tst_windump: starts a capture with the capture program found in
// the folder given as first argument (the filter is the second argument) and,
// once its first line is announced, ends the process with exit(0) the way the
// main window's EXIT does: nothing is destroyed, no thread is joined.
#include "windump.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <cstdlib>

// Sets the interface number without a device listing, which is not under test here.
class TestWindump
{
public:
    static void selectFirstInterface(Windump &windump)
    {
        const QMutexLocker lock(&windump.settingsMutex);
        windump.interfaceNumber = 1;
        windump.settingsChanged.wakeAll();
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return 2;

    auto *windump = new Windump;
    if (!windump->setPath(arguments.at(1)))
        return 3;
    TestWindump::selectFirstInterface(*windump);
    QObject::connect(windump, &Windump::sigWindumpCaptureEvent, &application, [] { std::exit(0); });
    windump->start();
    windump->startCapture(nullptr, arguments.at(2), Windump::NOTIFY_EACH_LINE);
    return QCoreApplication::exec();
}
