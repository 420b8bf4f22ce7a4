#ifndef SCAN_H
#define SCAN_H

#include <QObject>
#include <QString>

class CaptureFilter;
class NetConfig;
class Windump;

// The scan: the PC interface chosen for capturing and for reaching the
// devices, the capture of the devices' ARP with config.xml's filter, and its
// pause while a device is read. Tells the scan's start and stop, and why an
// interface cannot be scanned well or a device not be read through it.
class Scan : public QObject
{
    Q_OBJECT

public:
    Scan(Windump *windump, NetConfig *netConfig, CaptureFilter *filter, QObject *parent = nullptr);

    QString interfaceName() const { return chosenInterface; }
    // A scan runs on the interface last chosen: choosing another one while a
    // scan runs moves the capture to it. Nothing changes when the capture
    // program does not list the interface.
    void select(const QString &name);
    // As select, once the capture program's folder is set; true when the
    // capture program lists the interface.
    bool choose(const QString &name);
    // What the interface box shows beside an interface's name: its IPv4
    // addresses with their prefix lengths and whether it has a link.
    QString summary(const QString &name) const;

    // SCAN: starts the capture and tells the technician to reboot the
    // device, with a warning when the interface has no link or no IPv4
    // address; sigStopped when no interface is chosen.
    void start();
    // Asks for a capture of the devices' announcements; false when one runs already.
    bool arm();
    // STOP SCAN, or the capture ended by itself.
    void stop();
    void captureEnded();
    bool running() const { return scanning; }
    bool ready() const;
    // A device operation pauses a running scan; its end resumes it.
    void pause();
    void resume();

    // Before a device at ip is read through the interface name: false (and
    // told) when the interface has no link or no IPv4 address, through which
    // the read could only fail.
    bool mayReach(const QString &name, const QString &ip);

signals:
    void sigStopped();
    void sigStarted();
    void sigMessageToUpperLayer(int level, const QString &text);

private:
    friend class ControllerProbe;

    Windump *windump;
    NetConfig *netConfig;
    CaptureFilter *filter;
    QString chosenInterface;
    // A scan was started and has not been stopped or ended since.
    bool scanning = false;
    // The scan is paused for a device operation and comes back after it.
    bool paused = false;
};

#endif // SCAN_H
