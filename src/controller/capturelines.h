#ifndef CAPTURELINES_H
#define CAPTURELINES_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class DeviceList;
class Windump;

// The scan's capture lines turned into listed devices on the GUI thread: an
// announcement lists its device or moves it to the announced address; any
// other ARP lists a device not listed yet as heard. The lines are taken from
// the capture wrapper in turns, so that a flood of them never keeps the
// window from painting.
class CaptureLines : public QObject
{
    Q_OBJECT

public:
    CaptureLines(Windump *windump, DeviceList *devices, QObject *parent = nullptr);

    // The capture wrapper announced a batch of lines (eventId, for the log).
    // Many announcements may wait in the event queue at once. A line that
    // comes alone is parsed at once; in a burst an announcement only makes
    // sure that one queued call takes the lines, so that the lines of a burst
    // are parsed in turns with the window's own events in between, never a
    // turn per announcement in a row.
    void takeAnnounced(int eventId);
    // One whole line of one capture, as the wrapper hands it over; true when
    // it listed or moved a device.
    bool parseLine(const QByteArray &line);

signals:
    // A device announced itself at ip and is listed there: after a write,
    // that is its reboot.
    void sigAnnounced(const QString &mac, const QString &ip);

private:
    // Queued by name from takeAnnounced, hence a slot.
    Q_SLOT void takeLines();
    // A line that is no announcement: lists a device that is not listed yet
    // and was heard sending ARP, marked " - heard".
    bool listHeardDevice(const QByteArray &line);

    Windump *windump;
    DeviceList *devices;
    // A call that takes further capture lines is queued.
    bool takingLinesQueued = false;
    // Since the end of the last turn of parsing capture lines.
    QElapsedTimer sinceLastTurn;
};

#endif // CAPTURELINES_H
