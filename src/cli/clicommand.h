#ifndef CLICOMMAND_H
#define CLICOMMAND_H

#include "cliarguments.h"
#include "controller.h"

#include <QHash>
#include <QObject>

#include <memory>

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

private:
    void listInterfaces();
    // Restores what an earlier run left, then chooses the interface; false
    // (and finished) when the command cannot go on.
    bool prepareInterface();
    void startScan();
    void stopScan();
    void scanItem(Controller::itemId item, const QString &entry);
    void readOrWrite();
    // Lists and reads the device; nullptr (and finished) when it was not read.
    Sensor *readNamedDevice();
    void finish(int status);
    // Errors told on the way make a success a failure.
    int outcome(bool succeeded) const;

    CliRequest request;
    CliOutput *output;
    std::unique_ptr<Controller> controller;
    // Messages already told, so that a read's reason is not told twice.
    QStringList toldMessages;
    // Scan: the address last printed for each MAC.
    QHash<QString, QString> printedAddresses;
    bool scanning = false;
    bool interrupted = false;
    bool done = false;
};

#endif // CLICOMMAND_H
