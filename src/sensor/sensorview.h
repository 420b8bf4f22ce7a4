#ifndef SENSORVIEW_H
#define SENSORVIEW_H

#include "ipparameters.h"

class QWidget;

// What a device's window does for its Sensor. The Sensor owns its window and
// calls it directly; a device handled on the command line has none.
class SensorView
{
public:
    virtual ~SensorView() = default;

    // Shows the window and raises it; a window not open yet opens centred
    // over window (none: the active one).
    virtual void showOver(const QWidget *window) = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    // Shows the Sensor's parameters, its plan and why the last read failed.
    virtual void showParameters() = 0;
    // Puts parameters into the fields, ready to be applied.
    virtual void fillFields(const IpParameters &parameters) = 0;
    virtual void showLocalAddressChoice(bool automatic) = 0;
    // True while the window is open with fields the technician edited since
    // they were last filled.
    virtual bool hasUnappliedEdits() const = 0;
    // Asks the technician to confirm a mask and gateway that were never read from the device.
    virtual bool confirmUnreadParameters(const IpParameters &entered) = 0;
    // A write is under way (the wait cursor shows) or has ended.
    virtual void setBusy(bool busy) = 0;
};

#endif // SENSORVIEW_H
