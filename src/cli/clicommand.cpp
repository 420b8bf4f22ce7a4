#include "clicommand.h"

#include "clioutput.h"
#include "messages.h"
#include "sensor.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>

CliCommand::CliCommand(const CliRequest &request, CliOutput *output, QObject *parent)
    : QObject(parent)
    , request(request)
    , output(output)
    , controller(std::make_unique<Controller>())
{
    connect(controller.get(), &Controller::sigMessageToUpperLayer, output, &CliOutput::messageFromLowerLayer);
    connect(controller.get(), &Controller::sigMessageToUpperLayer, this,
            [this](int, const QString &text) { toldMessages << text; });
}

// The Controller stops a running capture and ends its threads as it goes.
CliCommand::~CliCommand() = default;

void CliCommand::start()
{
    if (interrupted) {
        finish(CliInterrupted);
        return;
    }
    switch (request.command) {
    case CliRequest::Interfaces:
        listInterfaces();
        break;
    case CliRequest::Scan:
        if (prepareInterface())
            startScan();
        break;
    case CliRequest::Read:
    case CliRequest::Write:
        if (prepareInterface())
            readOrWrite();
        break;
    }
}

void CliCommand::interrupt()
{
    if (done)
        return;
    interrupted = true;
    // Ending a scan is what Ctrl-C is for.
    if (scanning) {
        stopScan();
        return;
    }
    if (auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()))
        progress->cancel();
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
    // As the window at its start: an address an earlier run left is removed first.
    controller->restoreEarlierChange();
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

void CliCommand::startScan()
{
    connect(controller.get(), &Controller::sigControllerNewItem, this, &CliCommand::scanItem);
    scanning = true;
    controller->start(QThread::InheritPriority);
    controller->mainWindowCmdHandler(Controller::CMD_START_SCAN, QString());
    if (scanning && request.seconds > 0)
        QTimer::singleShot(request.seconds * 1000, this, &CliCommand::stopScan);
}

void CliCommand::stopScan()
{
    if (!scanning)
        return;
    scanning = false;
    controller->mainWindowCmdHandler(Controller::CMD_STOP_SCAN, QString());
    finish(outcome(true));
}

// A device is printed when it is first found and whenever it announces
// another address; the marks of its entry do not matter here.
void CliCommand::scanItem(Controller::itemId item, const QString &entry)
{
    if (item == Controller::ITEM_SCAN_STOPPED) {
        // The capture ended by itself, or never started; the reason was told.
        if (scanning) {
            scanning = false;
            finish(CliFailed);
        }
        return;
    }
    if (item != Controller::ITEM_NEW_DEVICE && item != Controller::ITEM_UPDATED_DEVICE &&
        item != Controller::ITEM_CHANGED_DEVICE)
        return;
    bool numbered = false;
    const int position = entry.section(QLatin1Char(' '), 0, 0).toInt(&numbered, 10);
    const Sensor *sensor = numbered ? controller->deviceAt(position) : nullptr;
    if (!sensor)
        return;
    const QString mac = sensor->getMac();
    const QString ip = sensor->getIp();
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
    if (interrupted) {
        finish(CliInterrupted);
        return;
    }
    // Sensor tells the outcome ("Reconfiguration succeded ..." or why it failed).
    const bool written = controller->writeDevice(sensor, request.newIp, request.mask, request.gateway);
    if (written)
        output->parameters(QStringLiteral("written"), sensor->getMac(), request.newIp, request.mask, request.gateway);
    finish(interrupted && !written ? CliInterrupted : outcome(written));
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
