#ifndef CONTROLLER_H
#define CONTROLLER_H

#include "administratorrights.h"
#include "commissioning.h"
#include "commissioningplan.h"
#include "devicelist.h"
#include "waiting.h"

#include <QFuture>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

class CaptureFilter;
class CaptureLines;
class CommissioningReport;
class QFile;
class NetConfig;
class Netsh;
class Sensor;
class Windump;
class QWidget;

// Hub between the main window and the lower modules: executes the window's
// commands, runs the scan (its lines become listed devices through
// CaptureLines, into the DeviceList it owns), turns the list's entries into
// the window's items and moves the PC into a device's subnet and back. The
// object lives in the GUI thread; its own thread only starts the capture wrapper.
// Kept on purpose: see docs/architecture.md.
class Controller : public QThread
{
    Q_OBJECT

public:
    // A fixed underlying type makes every int a valid value, so that a command
    // or item outside the tables is well defined and ignored.
    enum cmdId : int {
        CMD_LIST_INTERFACES = 0,
        CMD_SELECT_INTERFACE = 1,
        CMD_START_SCAN = 2,
        CMD_STOP_SCAN = 3,
        CMD_CLEAR_DEVICES = 4,
        CMD_LOAD_DEVICE = 5,
        CMD_SELECT_DEVICE = 6
    };
    Q_ENUM(cmdId)

    enum itemId : int {
        ITEM_INTERFACE = 0,
        ITEM_NEW_DEVICE = 1,
        ITEM_UPDATED_DEVICE = 2,
        ITEM_CHANGED_DEVICE = 3,
        ITEM_SCAN_STOPPED = 4,
        // A device whose parameters after its reboot are those written.
        ITEM_VERIFIED_DEVICE = 5,
        // A device whose parameters after its reboot are not those written,
        // or could not be read back.
        ITEM_MISMATCHED_DEVICE = 6,
        // The Controller started the scan itself, to see a device's reboot.
        ITEM_SCAN_STARTED = 7
    };
    Q_ENUM(itemId)

    explicit Controller(QObject *parent = nullptr);
    ~Controller() override;

    // CONFIGURE DEVICE: refresh the selected device from the device, record it
    // in its log file and show its window, opened over the window asked from
    // (the active window when none is given). A running scan pauses for the read
    // and comes back after it; the waits for verifications go on.
    void openSelectedDevice(const QWidget *over = nullptr);
    Sensor *deviceAt(int position) const { return deviceList->at(position); }
    int positionOf(const QString &mac) const { return deviceList->positionOf(mac); }
    const DeviceList &listedDevices() const { return *deviceList; }
    // Reads the device's parameters as CONFIGURE DEVICE does (through a
    // temporary address unless the device's window turned that off) and
    // records them in its log file; true when they were read.
    bool readDevice(Sensor *sensor);
    // Writes new parameters to the device as Apply does, without asking:
    // callers read the device first. True when the device took them.
    bool writeDevice(Sensor *sensor, const QString &ip, const QString &mask, const QString &gateway);
    // Chooses the interface on which scans capture and through which listed
    // devices are reached, as the window's interface box does; true when the
    // capture program in the working folder lists it.
    bool chooseInterface(const QString &name);
    // What the interface box shows beside an interface's name: its IPv4
    // addresses with their prefix lengths and whether it has a link.
    QString interfaceSummary(const QString &name);
    // Lists a device named on the command line as its announcement on the
    // chosen interface would.
    bool listDevice(const QString &mac, const QString &ip)
    {
        return deviceList->list(mac, ip, DeviceList::Origin::Announced);
    }
    // File > Load Plan: reads a commissioning plan and gives every listed
    // device its row; a plan with a bad row is refused (with a message naming
    // its line) and the one loaded before stays.
    bool loadPlan(const QString &path);
    const CommissioningPlan &plan() const { return commissioning->plan(); }
    // The MAC texts of the listed devices that have a row of the plan and have
    // not taken it yet, in the plan's order: a device that waits for its reboot
    // after taking its row, or was verified with it, is left out.
    QStringList plannedDevices() const;
    // What Configure all planned did: how many devices took their parameters,
    // and the devices it never reached because the technician cancelled.
    struct PlannedRun
    {
        int configured = 0;
        QStringList notReached;
    };
    // Configure all planned: reads each of plannedDevices() and writes its
    // planned parameters, going on with the next after a failure and ending
    // at a Cancel. Each write, failed or not, lands in the report.
    PlannedRun configurePlannedDevices();
    // Records in the report that a planned device was left alone because it
    // could not be read; returns that failure as recorded.
    QString recordUnreadDevice(const Sensor *sensor, const PlannedDevice &planned);
    // Records in the report that a planned device was not written, and why.
    void recordNotWritten(const Sensor *sensor, const PlannedDevice &planned, const QString &failure);
    // Every write since the start, and every verification told to it.
    CommissioningReport *report() const { return commissioning->report(); }
    // The address the PC holds for the moment in a device's subnet, given back
    // after the device's read or write; empty when it holds none.
    QString temporaryPcAddress() const { return restoreFile ? temporaryAddress : QString(); }
    // How the Controller waits for its work on a worker (the PC's address
    // changed and restored, a search): by default in its event loop, never
    // cancelled; the window sets a progress dialog with Cancel.
    void setWaiting(const Waiting &waitingForWork) { waiting = waitingForWork; }
    // Set by miralto-cli: every device listed from then on gives the command line's advice.
    void setCommandLine(bool commandLine) { onCommandLine = commandLine; }
    // Whether a successful write arms the verification after the device's
    // reboot (and starts the scan for it); on by default. miralto-cli's write
    // leaves it to "miralto-cli verify".
    void setVerifiesWrites(bool verifies) { verifiesWrites = verifies; }
    // Arms the verification of a device that was just written with these
    // parameters (a successful write arms it by itself): at the device's next
    // announcement its parameters are read back and compared, and
    // sigDeviceVerified tells the outcome. Starts the scan again when it is
    // not running; the wait ends with STOP SCAN, CLEAR or the end of the scan.
    void expectVerification(const QString &mac, const QString &ip, const QString &mask, const QString &gateway);
    // A device that a search found running, and its parameters' read.
    struct FoundDevice
    {
        QString mac;
        QString ip;
        bool read = false;
        // Why the parameters were not read; empty when they were.
        QString notReadReason;
    };
    struct Search
    {
        // The subnet was asked through (the PC's address is restored again).
        bool searched = false;
        bool cancelled = false;
        QList<FoundDevice> devices;
    };
    // Finds the devices already running in the subnet "A/N" (/24 or
    // narrower) on the chosen interface: gives the PC a temporary address
    // there when it has none, asks every address by ARP through the PC's own
    // stack, lists each answering device that passes config.xml's MAC prefix
    // filter, marked " - found running", reads its parameters as CONFIGURE
    // DEVICE does, then restores the PC's address. Cancel in the window's
    // progress dialog ends it at once and restores.
    Search findRunningDevices(const QString &subnet, QWidget *window = nullptr);
    // The subnets a search is offered for: the factory subnet first, then
    // those of the loaded plan's rows and of the working folder's device
    // records, each once.
    QStringList offeredSearchSubnets() const;
    // Ends a running search as its Cancel does (the command line's Ctrl-C).
    void cancelSearch();
    // At start-up: removes the temporary address that an earlier run left on
    // the PC (its restore.txt was never run and checked), and reports it.
    // False when the address is still on the PC (the failure is told).
    bool restoreEarlierChange();

signals:
    void sigControllerNewItem(Controller::itemId item, const QString &name);
    void sigControllerNetworkReady(bool success);
    void sigMessageToUpperLayer(int level, const QString &error);
    // Once per armed verification. detail is empty when the device holds what
    // was written; else what it reports ("the device reports IP MASK GATEWAY",
    // "the device announced IP") or why it could not be read back ("not
    // verified: REASON").
    void sigDeviceVerified(const QString &mac, bool matches, const QString &detail);
    // Every read of a device's parameters: detail holds what was read
    // ("IP MASK GATEWAY") or why nothing was.
    void sigDeviceRead(const QString &mac, bool read, const QString &detail);
    // Configure all planned begins with its number-th device (from 1) of count.
    void sigPlannedDeviceStarted(int number, int count, const QString &mac);

public slots:
    void mainWindowCmdHandler(Controller::cmdId cmd, const QString &name);
    void windumpEventHandler(int eventId);
    void windumpStoppedHandler();
    void sensorEventRequestNetworkRestore();
    void sensorEventRequestNetworkChange(const QString &ip, const QString &mask);
    void sensorEventConfigChanged(const QString &mac);
    void sensorEventWriteEnded(const QString &mac, const QString &ip, const QString &mask, const QString &gateway,
                               const QString &failure);
    void messageFromLowerLayer(int level, const QString &error);

protected:
    void run() override;

private:
    // The tests that look inside: the device list, the commands, the network change, the plan, the search.
    friend class TestDeviceList;
    friend class TestControllerProtocol;
    friend class TestControllerNetwork;
    friend class TestControllerPlan;
    friend class TestControllerFind;

    using Mark = DeviceList::Mark;
    using Origin = DeviceList::Origin;

    using Expected = Commissioning::Expected;

    void startScan();
    bool armCapture();
    // A device operation pauses a running scan; its end resumes it.
    void pauseScan();
    void resumeScan();
    void selectInterface(const QString &name);
    // Verification: armed by a write, taken by the device's announcement,
    // read back one device at a time, outside the handling of capture lines.
    bool armVerification(const QString &mac, const QString &ip, const QString &mask, const QString &gateway);
    bool restartScanFor(const QString &mac);
    void verifyAnnouncement(const QString &mac, const QString &ip);
    // Queued by name from verifyAnnouncement, hence a slot.
    Q_SLOT void readBackNext();
    void readBack(const QString &mac, const Expected &expected);
    void finishVerification(const QString &mac, Mark mark, const QString &detail, const Expected &expected,
                            const QString &found);
    // STOP SCAN, CLEAR or the end of the scan: the waits end unverified.
    void endVerificationWaits(const QString &why);
    // Lists a device a search found and reads it; false after a Cancel.
    bool takeFoundDevice(const QString &mac, const QString &ip, Search *search);
    // Gives the PC an address in the subnet of the device at ip when it has
    // none; true when the device is reachable, which sigControllerNetworkReady
    // also tells. The window shows the progress.
    bool requestNetworkChange(QWidget *window, const QString &ip, const QString &mask);
    // The network change itself, under cfgMutex; true when the device is reachable.
    bool changeNetwork(QWidget *window, const QString &interfaceToChange, const QString &ip, const QString &mask);
    // Tells why the change failed and keeps it for the operation that asked for it; false.
    bool failNetworkChange(int level, const QString &text);
    QString interfaceOfDevice(const QString &ip) const;
    // Before CONFIGURE DEVICE reads sensor: false (and told) when its interface
    // has no link or no IPv4 address.
    bool deviceInterfaceMayReach(const Sensor *sensor);
    // Runs the pending restore script on a worker and checks that the address
    // is gone; true then (and nothing is pending any more), else the reason.
    bool runRestore(QWidget *window, QString *reason);
    QString restoreFailedText(const QString &reason) const;

    QString interfaceName;
    QFile *restoreFile = nullptr;
    // Whether the technician cancelled the last change of the PC's address.
    bool networkChangeCancelled = false;
    // Why the last change of the PC's address failed, as told; empty when it did not.
    QString networkChangeFailure;
    // The address the pending restore removes, and its interface.
    QString temporaryAddress;
    bool onCommandLine = false;
    QString temporaryInterface;
    // The last change or restore on a worker; each one waits for the one
    // before, and the Controller's end waits for the last.
    QFuture<void> networkWork;
    QMutex cfgMutex;
    Waiting waiting = EventLoopWaiting::uncancelled();
    int selectedIndex = -1;
    NetConfig *netConfig;
    Netsh *netsh;
    // Whether the PC's addresses may be changed; its tests stand in for Windows' answer.
    bool (*administratorRightsHeld)() = AdministratorRights::held;
    Windump *windump;
    // The plan and the report; before deviceList, which shows each device's row of the plan.
    Commissioning *commissioning;
    DeviceList *deviceList;
    CaptureFilter *captureFilter;
    CaptureLines *captureLines;
    // Set while a search runs; true once it is to end.
    std::shared_ptr<std::atomic_bool> searchCancelled;
    bool verifiesWrites = true;
    // A scan was started and has not been stopped or ended since.
    bool scanning = false;
    // The scan is paused for a device operation and comes back after it.
    bool scanPaused = false;
    // A read-back runs (its progress dialog's event loop may queue more).
    bool readingBack = false;
};

#endif // CONTROLLER_H
