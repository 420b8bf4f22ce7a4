#ifndef CLICOMMAND_H
#define CLICOMMAND_H

#include "cliarguments.h"
#include "controller.h"
#include "waiting.h"

#include <QHash>
#include <QObject>
#include <QQueue>
#include <QSet>

#include <memory>
#include <optional>

class CliOutput;
class Sensor;

// Carries out one command of miralto-cli with a Controller of its own, as the
// main window would: the same capture, device list, network change and
// restore. finished() tells the exit status once the command has ended and
// the PC is left as it was.
class CliCommand : public QObject
{
    Q_OBJECT

public:
    CliCommand(const CliRequest &request, CliOutput *output, QObject *parent = nullptr);
    ~CliCommand() override;

    // Runs the command from the event loop; call once.
    void start();

signals:
    void finished(int status);

public slots:
    // Ctrl-C: a scan stops; a read or write that waits for the device or for
    // netsh is cancelled as its progress dialog's Cancel would, and the
    // command ends once the Controller has undone its change.
    void interrupt();
    // The Controller's verification of a device after its reboot (verify, plan).
    void deviceVerified(const QString &mac, bool matches, const QString &detail);

private:
    void listInterfaces();
    // Restores what an earlier run left, then chooses the interface; false
    // (and finished) when the command cannot go on.
    bool prepareInterface();
    // Starts the capture; false (and finished) when it could not start.
    bool startScan();
    // Stops the capture and ends the command with status; a plan's report is
    // written first. While a planned device is read or written, the stop waits
    // until that device's outcome is in the report.
    void stopScan(int status);
    // The command is ending, or will once the device in hand is done.
    bool ending() const;
    // The ends of a scan that timers and queued calls reach by name: a capture
    // that ended (once its reason is told), scan --seconds, verify --timeout.
    Q_SLOT void endAsFailed();
    Q_SLOT void endScanTime();
    Q_SLOT void endVerifyWait();
    void scanItem(Controller::itemId item, const QString &entry);
    void startVerify();
    void startPlan();
    // A planned device found: it waits for its turn.
    void planDevice(const QString &mac, const QString &ip);
    // One device at a time: a read or write waits in an event loop of its
    // own, in which further devices may announce themselves.
    Q_SLOT void commissionWaiting();
    void commission(const QString &mac);
    void deviceDone(const QString &mac, int status);
    void readOrWrite();
    // find: the search, then one line per device found.
    void findRunning();
    // Lists and reads the device; nullptr (and finished) when it was not read.
    Sensor *readNamedDevice();
    void finish(int status);
    // Errors told on the way make a success a failure.
    int outcome(bool succeeded) const;

    CliRequest request;
    CliOutput *output;
    // The Controller's work (the PC's address changed and restored, a search)
    // waits here; Ctrl-C cancels it.
    EventLoopWaiting workWaiting;
    std::unique_ptr<Controller> controller;
    // Messages already told, so that a read's reason is not told twice.
    QStringList toldMessages;
    // Scan: the address last printed for each MAC.
    QHash<QString, QString> printedAddresses;
    // Plan: the devices taken in hand, those waiting, and each one's outcome
    // (CliSucceeded, CliFailed or CliNotVerified).
    QSet<QString> commissioned;
    QQueue<QString> waiting;
    QHash<QString, int> outcomes;
    bool commissioning = false;
    // The status of a stop that waits for the device in hand.
    std::optional<int> deferredStop;
    bool scanning = false;
    // The capture ended by itself; its reason is awaited.
    bool captureEnded = false;
    bool interrupted = false;
    bool done = false;
};

#endif // CLICOMMAND_H
