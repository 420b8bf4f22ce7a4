#include "clicommand.h"

#include "clioutput.h"
#include "commissioningreport.h"
#include "deviceentry.h"
#include "messages.h"
#include "sensor.h"

#include <QDir>
#include <QTimer>

namespace {

// How long a capture's reason may come after its end.
constexpr int reasonWaitMs = 1000;

} // namespace

CliCommand::CliCommand(const CliRequest &request, CliOutput *output, QObject *parent)
    : QObject(parent)
    , request(request)
    , output(output)
    , controller(std::make_unique<Controller>())
{
    // The devices' advice then names what the command line has, not the window's CLEAR.
    controller->setCommandLine(true);
    controller->setWaiting([this](QObject *, const QString &label, const std::function<void()> &work) {
        return workWaiting.wait(label, work);
    });
    connect(controller.get(), &Controller::sigMessageToUpperLayer, output, &CliOutput::messageFromLowerLayer);
    connect(controller.get(), &Controller::sigMessageToUpperLayer, this, [this](int level, const QString &text) {
        toldMessages << text;
        // The reason of a capture that ended comes just after its end: now the command may end.
        if (captureEnded && level != MessageInfo)
            QMetaObject::invokeMethod(this, "endAsFailed", Qt::QueuedConnection);
    });
}

// The Controller stops a running capture and ends its threads as it goes.
CliCommand::~CliCommand() = default;

void CliCommand::start()
{
    if (interrupted) {
        finish(CliInterrupted);
        return;
    }
    if (request.command == CliRequest::Interfaces) {
        listInterfaces();
        return;
    }
    if (!prepareInterface())
        return;
    switch (request.command) {
    case CliRequest::Interfaces:
        break;
    case CliRequest::Scan:
        startScan();
        break;
    case CliRequest::Read:
    case CliRequest::Write:
        readOrWrite();
        break;
    case CliRequest::Verify:
        startVerify();
        break;
    case CliRequest::Plan:
        startPlan();
        break;
    case CliRequest::Find:
        findRunning();
        break;
    }
}

void CliCommand::interrupt()
{
    if (done)
        return;
    interrupted = true;
    controller->cancelSearch();
    workWaiting.cancel();
    // Ending a scan is what Ctrl-C is for; a verification or a plan was not done.
    if (scanning)
        stopScan(request.command == CliRequest::Scan ? outcome(true) : CliInterrupted);
}

void CliCommand::listInterfaces()
{
    QStringList names;
    const QMetaObject::Connection listing = connect(controller.get(), &Controller::sigControllerNewItem, this,
                                                    [&names](Controller::itemId item, const QString &name) {
                                                        if (item == Controller::ITEM_INTERFACE)
                                                            names << name;
                                                    });
    controller->mainWindowCmdHandler(Controller::CMD_LIST_INTERFACES, QString());
    disconnect(listing);
    if (request.command == CliRequest::Interfaces) {
        for (const QString &name : qAsConst(names))
            output->interfaceName(name);
        finish(outcome(true));
        return;
    }
    if (!names.contains(request.interfaceName)) {
        output->messageFromLowerLayer(MessageError,
                                      tr("The PC has no network interface \"%1\": \"miralto-cli interfaces\" lists "
                                         "them.")
                                              .arg(request.interfaceName));
        finish(CliUsage);
    }
}

bool CliCommand::prepareInterface()
{
    // As the window at its start: an address an earlier run left is removed
    // first. Where it stays, every change of the PC's address would fail on it
    // again; only a scan needs none.
    if (!controller->restoreEarlierChange() && request.command != CliRequest::Scan) {
        finish(CliFailed);
        return false;
    }
    listInterfaces();
    if (done)
        return false;
    const int toldBefore = toldMessages.size();
    if (!controller->chooseInterface(request.interfaceName)) {
        // A missing capture program has told its own reason.
        if (toldMessages.size() == toldBefore)
            output->messageFromLowerLayer(MessageError,
                                          tr("The capture program does not list the interface \"%1\", so Miralto "
                                             "cannot use it.")
                                                  .arg(request.interfaceName));
        finish(CliFailed);
        return false;
    }
    if (interrupted) {
        finish(CliInterrupted);
        return false;
    }
    return true;
}

bool CliCommand::startScan()
{
    connect(controller.get(), &Controller::sigControllerNewItem, this, &CliCommand::scanItem);
    scanning = true;
    controller->start(QThread::InheritPriority);
    controller->mainWindowCmdHandler(Controller::CMD_START_SCAN, QString());
    if (scanning && request.seconds > 0)
        QTimer::singleShot(request.seconds * 1000, this, SLOT(endScanTime()));
    return scanning;
}

void CliCommand::stopScan(int status)
{
    if (!scanning)
        return;
    if (commissioning) {
        if (!deferredStop)
            deferredStop = status;
        return;
    }
    scanning = false;
    controller->mainWindowCmdHandler(Controller::CMD_STOP_SCAN, QString());
    if (request.command == CliRequest::Plan && !request.reportFile.isEmpty()) {
        QString problem;
        if (!controller->report()->save(request.reportFile, &problem)) {
            output->messageFromLowerLayer(MessageError, problem);
            status = CliFailed;
        }
    }
    finish(status);
}

void CliCommand::startVerify()
{
    connect(controller.get(), &Controller::sigDeviceVerified, this, &CliCommand::deviceVerified);
    if (!startScan())
        return;
    controller->expectVerification(request.mac, request.ip, request.mask, request.gateway);
    if (request.timeoutSeconds > 0)
        QTimer::singleShot(request.timeoutSeconds * 1000, this, SLOT(endVerifyWait()));
}

void CliCommand::endScanTime()
{
    stopScan(outcome(true));
}

void CliCommand::endVerifyWait()
{
    if (!scanning)
        return;
    output->messageFromLowerLayer(MessageError,
                                  tr("The device %1 did not announce itself within %2 s, so it was not verified.")
                                          .arg(request.mac)
                                          .arg(request.timeoutSeconds));
    stopScan(CliFailed);
}

void CliCommand::startPlan()
{
    // The Controller tells the plan's problem, naming its line.
    if (!controller->loadPlan(request.planFile)) {
        finish(CliUsage);
        return;
    }
    // The report is the record of the whole run: a file that cannot be
    // written is found out before any device is touched, not after the last.
    QString problem;
    if (!request.reportFile.isEmpty() && !controller->report()->save(request.reportFile, &problem)) {
        output->messageFromLowerLayer(MessageError, problem);
        finish(CliUsage);
        return;
    }
    connect(controller.get(), &Controller::sigDeviceVerified, this, &CliCommand::deviceVerified);
    startScan();
}

void CliCommand::deviceVerified(const QString &mac, bool matches, const QString &detail)
{
    // Stopping the scan ends the waits of the others: that is no outcome.
    if (!scanning)
        return;
    if (request.command == CliRequest::Verify) {
        if (mac != request.mac)
            return;
        output->verification(mac, matches, detail);
        stopScan(matches ? outcome(true) : CliNotVerified);
        return;
    }
    if (!commissioned.contains(mac) || outcomes.contains(mac))
        return;
    output->verification(mac, matches, detail);
    deviceDone(mac, matches ? CliSucceeded : CliNotVerified);
}

void CliCommand::planDevice(const QString &mac, const QString &ip)
{
    if (commissioned.contains(mac) || waiting.contains(mac) || !controller->plannedDevices().contains(mac))
        return;
    output->device(mac, ip);
    waiting.enqueue(mac);
    QMetaObject::invokeMethod(this, "commissionWaiting", Qt::QueuedConnection);
}

void CliCommand::commissionWaiting()
{
    if (commissioning)
        return;
    commissioning = true;
    while (!waiting.isEmpty() && !ending())
        commission(waiting.dequeue());
    commissioning = false;
    if (deferredStop)
        stopScan(*deferredStop);
}

bool CliCommand::ending() const
{
    return !scanning || interrupted || deferredStop;
}

// As "Configure all planned" does for one device: read, then write its row;
// the write arms the verification at its next announcement.
void CliCommand::commission(const QString &mac)
{
    Sensor *sensor = controller->deviceAt(controller->positionOf(mac));
    const PlannedDevice *row = controller->plan().rowOf(mac);
    if (!sensor || !row)
        return;
    // A copy: the rows are the plan's.
    const PlannedDevice planned = *row;
    commissioned.insert(mac);
    const bool read = controller->readDevice(sensor);
    // Ctrl-C during the read ends the plan before the write; the report still
    // has the device, with what was read.
    if (ending()) {
        if (read)
            controller->recordNotWritten(sensor, planned,
                                         tr("The plan was interrupted before the write: nothing was written to the "
                                            "device."));
        else
            controller->recordUnreadDevice(sensor, planned);
        return;
    }
    if (!read) {
        output->failure(mac, controller->recordUnreadDevice(sensor, planned));
        deviceDone(mac, CliFailed);
        return;
    }
    output->parameters(QStringLiteral("read"), mac, sensor->getIp(), sensor->getMask(), sensor->getGateway());
    // Whatever else happened meanwhile, the write's outcome is told.
    const bool written = controller->writeDevice(sensor, planned.ip, planned.mask, planned.gateway);
    if (!written) {
        output->failure(mac, controller->report()->latestFailureOf(mac));
        deviceDone(mac, CliFailed);
        return;
    }
    output->parameters(QStringLiteral("written"), mac, planned.ip, planned.mask, planned.gateway);
}

// The plan ends once every row has its outcome.
void CliCommand::deviceDone(const QString &mac, int status)
{
    outcomes.insert(mac, status);
    if (outcomes.size() < controller->plan().devices().size())
        return;
    int planStatus = CliSucceeded;
    for (const int deviceStatus : qAsConst(outcomes)) {
        if (deviceStatus == CliFailed || (deviceStatus == CliNotVerified && planStatus == CliSucceeded))
            planStatus = deviceStatus;
    }
    stopScan(planStatus == CliSucceeded ? outcome(true) : planStatus);
}

void CliCommand::endAsFailed()
{
    stopScan(CliFailed);
}

// A device is printed when it is first found and whenever it announces
// another address; the marks of its entry do not matter here.
void CliCommand::scanItem(Controller::itemId item, const QString &entry)
{
    if (item == Controller::ITEM_SCAN_STOPPED) {
        // The capture ended by itself, or never started: the command ends
        // once the reason is told, which follows at once (at most a second).
        if (scanning && !captureEnded) {
            captureEnded = true;
            QTimer::singleShot(reasonWaitMs, this, SLOT(endAsFailed()));
        }
        return;
    }
    if (item != Controller::ITEM_NEW_DEVICE && item != Controller::ITEM_UPDATED_DEVICE &&
        item != Controller::ITEM_CHANGED_DEVICE)
        return;
    int position = -1;
    const Sensor *sensor = deviceEntryNumber(entry, &position) ? controller->deviceAt(position) : nullptr;
    if (!sensor)
        return;
    const QString mac = sensor->getMac();
    const QString ip = sensor->getIp();
    if (request.command == CliRequest::Plan) {
        planDevice(mac, ip);
        return;
    }
    if (request.command != CliRequest::Scan)
        return;
    const auto printed = printedAddresses.constFind(mac);
    if (printed != printedAddresses.constEnd() && printed.value() == ip)
        return;
    printedAddresses.insert(mac, ip);
    output->device(mac, ip);
}

Sensor *CliCommand::readNamedDevice()
{
    Sensor *sensor = controller->listDevice(request.mac, request.ip)
            ? controller->deviceAt(controller->positionOf(request.mac))
            : nullptr;
    if (!sensor) {
        output->messageFromLowerLayer(MessageError,
                                      tr("The device %1 at %2 could not be listed.").arg(request.mac, request.ip));
        finish(CliFailed);
        return nullptr;
    }
    if (!request.temporaryAddress)
        sensor->setConfiguresLocalAddressAutomatically(false);
    const bool read = controller->readDevice(sensor);
    if (interrupted) {
        finish(CliInterrupted);
        return nullptr;
    }
    if (!read) {
        // The window shows why; some reasons were told as messages already.
        const QString reason = sensor->readProblemText();
        if (reason.isEmpty() || !toldMessages.contains(reason))
            output->messageFromLowerLayer(
                    MessageError, reason.isEmpty() ? tr("The device %1 could not be read.").arg(request.mac) : reason);
        finish(CliFailed);
        return nullptr;
    }
    output->parameters(QStringLiteral("read"), sensor->getMac(), sensor->getIp(), sensor->getMask(),
                       sensor->getGateway());
    return sensor;
}

void CliCommand::readOrWrite()
{
    Sensor *sensor = readNamedDevice();
    if (!sensor)
        return;
    if (request.command == CliRequest::Read) {
        finish(outcome(true));
        return;
    }
    // Sensor tells the outcome ("Reconfiguration succeded ..." or why it failed).
    // This command does not wait for the reboot: "verify" does.
    controller->setVerifiesWrites(false);
    const bool written = controller->writeDevice(sensor, request.newIp, request.mask, request.gateway);
    if (written) {
        output->parameters(QStringLiteral("written"), sensor->getMac(), request.newIp, request.mask, request.gateway);
        output->messageFromLowerLayer(MessageInfo,
                                      tr("Reboot the device, then run \"miralto-cli verify\" to check that it took "
                                         "the new parameters."));
    }
    finish(interrupted && !written ? CliInterrupted : outcome(written));
}

void CliCommand::findRunning()
{
    const Controller::Search search = controller->findRunningDevices(request.subnet);
    bool anyRead = false;
    for (const Controller::FoundDevice &device : search.devices) {
        const Sensor *sensor = controller->deviceAt(controller->positionOf(device.mac));
        if (device.read && sensor) {
            output->parameters(QStringLiteral("found"), device.mac, device.ip, sensor->getMask(), sensor->getGateway());
            anyRead = true;
        } else {
            output->notRead(QStringLiteral("found"), device.mac, device.ip, device.notReadReason);
        }
    }
    if (search.cancelled || interrupted) {
        finish(CliInterrupted);
        return;
    }
    if (search.searched && search.devices.isEmpty())
        output->messageFromLowerLayer(MessageWarning,
                                      tr("No running device answered in %1 on \"%2\" (or none passes config.xml's "
                                         "MAC prefix filter).")
                                              .arg(request.subnet, request.interfaceName));
    finish(outcome(anyRead));
}

int CliCommand::outcome(bool succeeded) const
{
    return succeeded && !output->errorTold() ? CliSucceeded : CliFailed;
}

void CliCommand::finish(int status)
{
    if (done)
        return;
    done = true;
    scanning = false;
    emit finished(status);
}
