#ifndef CONTROLLER_H
#define CONTROLLER_H

#include "capturelines.h"
#include "commissioning.h"
#include "commissioningplan.h"
#include "devicelist.h"
#include "devicesearch.h"
#include "networkchange.h"
#include "scan.h"
#include "verification.h"
#include "waiting.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

class CaptureFilter;
class CaptureFilter;
class CommissioningReport;

class NetConfig;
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
    bool chooseInterface(const QString &name) { return scan->choose(name); }
    // What the interface box shows beside an interface's name: its IPv4
    // addresses with their prefix lengths and whether it has a link.
    QString interfaceSummary(const QString &name) const { return scan->summary(name); }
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
    QStringList plannedDevices() const { return commissioning->plannedDevices(*deviceList); }
    // Configure all planned, as Commissioning::configurePlannedDevices tells.
    using PlannedRun = Commissioning::PlannedRun;
    PlannedRun configurePlannedDevices() { return commissioning->configurePlannedDevices(*deviceList); }
    // Report rows for a planned device left alone, as Commissioning tells.
    QString recordUnreadDevice(const Sensor *sensor, const PlannedDevice &planned)
    {
        return commissioning->recordUnreadDevice(sensor, planned);
    }
    void recordNotWritten(const Sensor *sensor, const PlannedDevice &planned, const QString &failure)
    {
        commissioning->recordNotWritten(sensor, planned, failure);
    }
    // Every write since the start, and every verification told to it.
    CommissioningReport *report() const { return commissioning->report(); }
    // The address the PC holds for the moment in a device's subnet, given back
    // after the device's read or write; empty when it holds none.
    QString temporaryPcAddress() const { return network->temporaryPcAddress(); }
    // The PC's change into a device's subnet and back, which the Controller asks for.
    NetworkChange *networkChange() const { return network; }
    // How the Controller and the devices it lists wait for work on a worker
    // (the PC's address changed and restored, a search, a device's read or
    // write): by default in the event loop, never cancelled; the window sets
    // a progress dialog with Cancel. Set it before devices are listed.
    void setWaiting(const Waiting &waitingForWork)
    {
        waiting = waitingForWork;
        network->setWaiting(waitingForWork);
    }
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
    void expectVerification(const QString &mac, const QString &ip, const QString &mask, const QString &gateway)
    {
        verification->arm(mac, ip, mask, gateway);
    }
    // A device that a search found running, and what a search found.
    using FoundDevice = DeviceSearch::FoundDevice;
    using Search = DeviceSearch::Search;
    // Finds the devices already running in the subnet "A/N" on the chosen
    // interface, as DeviceSearch::find tells; Cancel in the window's progress
    // dialog ends it at once and restores the PC's address.
    Search findRunningDevices(const QString &subnet, QObject *window = nullptr);
    // The subnets a search is offered for, as DeviceSearch::offeredSubnets tells.
    QStringList offeredSearchSubnets() const { return deviceSearch->offeredSubnets(); }
    // Ends a running search as its Cancel does (the command line's Ctrl-C).
    void cancelSearch() { deviceSearch->cancel(); }
    // At start-up: removes the temporary address that an earlier run left on
    // the PC (its restore.txt was never run and checked), and reports it.
    // False when the address is still on the PC (the failure is told).
    bool restoreEarlierChange() { return network->restoreEarlierChange(); }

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
    void windumpEventHandler(int eventId) { captureLines->takeAnnounced(eventId); }
    void windumpStoppedHandler();
    void sensorEventRequestNetworkRestore();
    void sensorEventRequestNetworkChange(const QString &ip, const QString &mask);
    void sensorEventConfigChanged(const QString &mac);
    void sensorEventWriteEnded(const QString &mac, const QString &ip, const QString &mask, const QString &gateway,
                               const QString &failure);
    void messageFromLowerLayer(int level, const QString &error) { emit sigMessageToUpperLayer(level, error); }

protected:
    void run() override;

private:
    // The tests look inside through one probe (tests/support).
    friend class ControllerProbe;

    using Mark = DeviceList::Mark;
    using Origin = DeviceList::Origin;

    // What the plan and its run are given to reach the reads, the writes and the entries.
    Commissioning::Hooks planHooks();
    // What the search is given to reach the network change and the listing.
    DeviceSearch::Hooks searchHooks();
    // What the verification is given to reach the scan, the read and the entries.
    Verification::Hooks verificationHooks();
    // Gives the PC an address in the subnet of the device at ip when it has
    // none; true when the device is reachable, which sigControllerNetworkReady
    // also tells. The window shows the progress.
    bool requestNetworkChange(QObject *window, const QString &ip, const QString &mask);
    // The network change on the interface given, the listed devices' addresses
    // kept free; true when the device is reachable.
    bool changeNetwork(QObject *window, const QString &interfaceToChange, const QString &ip, const QString &mask);
    QString interfaceOfDevice(const QString &ip) const;

    bool onCommandLine = false;
    Waiting waiting = EventLoopWaiting::uncancelled();
    int selectedIndex = -1;
    NetConfig *netConfig;
    NetworkChange *network;
    Windump *windump;
    // The plan and the report; before deviceList, which shows each device's row of the plan.
    Commissioning *commissioning;
    DeviceList *deviceList;
    CaptureFilter *captureFilter;
    CaptureLines *captureLines;
    Scan *scan;
    DeviceSearch *deviceSearch;
    Verification *verification;
    bool verifiesWrites = true;
};

#endif // CONTROLLER_H
