#ifndef CONTROLLERPROBE_H
#define CONTROLLERPROBE_H

#include "capturelines.h"
#include "commissioning.h"
#include "controller.h"
#include "devicelist.h"
#include "networkchange.h"
#include "scan.h"
#include "verification.h"
#include "windump.h"

#include <QMutex>

// What the Controller's tests reach inside it, in one place: the chosen
// interface (set as if the capture program had listed it), whether a scan
// runs, the selected entry, the classes it owns, and the lock that keeps a
// change of the PC's address and its restore apart.
class ControllerProbe
{
public:
    static QString &interfaceName(Controller &controller) { return controller.scan->chosenInterface; }
    static bool &scanning(Controller &controller) { return controller.scan->scanning; }
    static int &selectedIndex(Controller &controller) { return controller.selectedIndex; }
    static CaptureLines &captureLines(Controller &controller) { return *controller.captureLines; }
    static Commissioning &commissioning(Controller &controller) { return *controller.commissioning; }
    static DeviceList &deviceList(Controller &controller) { return *controller.deviceList; }
    static Verification &verification(Controller &controller) { return *controller.verification; }
    static Windump &windump(Controller &controller) { return *controller.windump; }
    static QMutex &changeLock(Controller &controller) { return controller.network->cfgMutex; }
};

#endif // CONTROLLERPROBE_H
