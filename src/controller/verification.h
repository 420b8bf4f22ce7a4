#ifndef VERIFICATION_H
#define VERIFICATION_H

#include "commissioning.h"
#include "devicelist.h"

#include <QObject>
#include <QString>

#include <functional>

class Sensor;

// Verification after the reboot: a written device is not trusted to have
// taken its parameters until its next announcement shows the written address
// and a read-back shows all three. Armed by a write, taken by the device's
// announcement, read back one device at a time outside the handling of
// capture lines. The waits and the read-backs queued are Commissioning's;
// the Controller owns this and gives it the scan and the read through Hooks.
class Verification : public QObject
{
    Q_OBJECT

public:
    using Expected = Commissioning::Expected;
    using Mark = DeviceList::Mark;

    // What the verification asks of its owner.
    struct Hooks
    {
        // Whether the scan runs, which sees the device's reboot.
        std::function<bool()> scanning;
        // Whether an interface is chosen for the scan.
        std::function<bool()> scanReady;
        // Starts the scan; false when it did not start.
        std::function<bool()> startScan;
        // Reads the device's parameters as CONFIGURE DEVICE does; true when read.
        std::function<bool(Sensor *sensor)> readDevice;
    };

    Verification(Commissioning *commissioning, DeviceList *devices, const Hooks &hooks, QObject *parent = nullptr);

    // Arms the verification of a device written with these parameters and
    // marks its entry; starts the scan again when it is not running. True
    // when the device now waits for its reboot.
    bool arm(const QString &mac, const QString &ip, const QString &mask, const QString &gateway);
    // The device's first announcement after the write (the caller checks that
    // it waits): another address than the one written is a mismatch, the
    // written one queues its read-back.
    void takeAnnouncement(const QString &mac, const QString &ip);
    // Ends a device's verification: its entry's mark, its .verify file, the
    // report and sigDeviceVerified tell the outcome.
    void finish(const QString &mac, Mark mark, const QString &detail, const Expected &expected, const QString &found);
    // STOP SCAN, CLEAR or the end of the scan: the waits end unverified.
    void endWaits(const QString &why);

signals:
    void sigMessageToUpperLayer(int level, const QString &text);
    // The verification started the scan itself, to see a device's reboot.
    void sigScanStarted();
    // Once per armed verification, as Controller::sigDeviceVerified.
    void sigDeviceVerified(const QString &mac, bool matches, const QString &detail);

private:
    bool restartScanFor(const QString &mac);
    // Queued by name from takeAnnouncement, hence a slot.
    Q_SLOT void readBackNext();
    void readBack(const QString &mac, const Expected &expected);

    Commissioning *commissioning;
    DeviceList *devices;
    Hooks hooks;
    // A read-back runs (its progress dialog's event loop may queue more).
    bool readingBack = false;
};

#endif // VERIFICATION_H
