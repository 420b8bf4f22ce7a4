#include "sensor.h"
#include "sensorview.h"

#include "messages.h"

#include <QDebug>

#include <memory>

namespace {

Sensor::WindowFactory &windowFactory()
{
    static Sensor::WindowFactory factory;
    return factory;
}

} // namespace

void Sensor::setWindowFactory(const WindowFactory &factory)
{
    windowFactory() = factory;
}

Sensor::Sensor(const QString &deviceMac, QObject *controller, QObject *parent)
    : QObject(parent)
    , mac(deviceMac)
    , record(deviceMac)
    , controller(controller)
    , waiting(EventLoopWaiting::uncancelled())
{
    qDebug() << "[SENSOR] New sensor:" << mac;
}

// The connections to the Controller are made when the device is first worked
// with, not when it is listed: they are most of what a listed device would
// cost in memory, and every network answer would reach every listed device.
void Sensor::joinController()
{
    if (joined)
        return;
    joined = true;
    if (!controller)
        return;
    connect(this, SIGNAL(sigSensorRequestNetworkChange(QString, QString)), controller,
            SLOT(sensorEventRequestNetworkChange(QString, QString)));
    connect(this, SIGNAL(sigSensorRequestNetworkRestore()), controller, SLOT(sensorEventRequestNetworkRestore()));
    connect(this, SIGNAL(sigSensorConfigChanged(QString)), controller, SLOT(sensorEventConfigChanged(QString)));
    connect(this, SIGNAL(sigSensorWriteEnded(QString, QString, QString, QString, QString)), controller,
            SLOT(sensorEventWriteEnded(QString, QString, QString, QString, QString)));
    connect(controller, SIGNAL(sigControllerNetworkReady(bool)), this, SLOT(controllerEventNetworkReady(bool)));
    forwardMessagesTo(this, controller);
}

Sensor::~Sensor() = default;

SensorView *Sensor::ensureWindow()
{
    if (!view && windowFactory()) {
        joinController();
        view.reset(windowFactory()(this));
    }
    return view.get();
}

bool Sensor::isWindowOpen() const
{
    return view && view->isOpen();
}

void Sensor::showOver(const QWidget *window)
{
    if (ensureWindow())
        view->showOver(window);
}

void Sensor::showParameters()
{
    if (view)
        view->showParameters();
}

bool Sensor::hasUnappliedEdits() const
{
    return view && view->hasUnappliedEdits();
}

void Sensor::setConfiguresLocalAddressAutomatically(bool automatic)
{
    automaticLocalAddress = automatic;
    if (view)
        view->showLocalAddressChoice(automatic);
}

Sensor::Change &Sensor::change()
{
    if (!changeParameters)
        changeParameters = std::make_unique<Change>();
    return *changeParameters;
}

// Parameters from discovery or a file: the address is the one the device
// announced; mask and gateway are not the device's until a read confirms them.
bool Sensor::setIpParameters(const QString &ip, const QString &mask, const QString &gateway)
{
    if (!IpParameters::parseRecord(ip, mask, gateway, &current))
        return false;
    readFromDevice = false;
    readProblem.clear();
    showParameters();
    return true;
}

void Sensor::setPlannedParameters(const QString &ip, const QString &mask, const QString &gateway, const QString &name)
{
    planned = Planned {ip, mask, gateway, name};
    // Edits not yet applied stay; the plan shows when the device is next read.
    if (!hasUnappliedEdits())
        showParameters();
}

bool Sensor::setNewIpParameters(const QString &ip, const QString &mask, const QString &gateway)
{
    IpParameters &next = change().next;
    return IpParameters::parseRecord(ip, mask, gateway, &next);
}

QList<QHostAddress> Sensor::pcAddresses() const
{
    // The address the PC borrows in the device's subnet is given back after
    // the write, so the device may well be given it.
    return DeviceAccess::pcAddresses(captureInterface,
                                     QHostAddress(borrowedPcAddress ? borrowedPcAddress() : QString()));
}

QString Sensor::refusalBeforeContact() const
{
    return DeviceAccess::refusalBeforeContact(current.ip, captureInterface, addressSharedWith, onCommandLine,
                                              controller && !configuresLocalAddressAutomatically());
}

QString Sensor::problemBeforeWrite() const
{
    QString problem = refusalBeforeContact();
    if (!problem.isEmpty() || record.fileName(DeviceRecord::logExtension).isEmpty())
        return problem;
    // The records keep the device's parameters from before the change: without
    // them a change could not be undone, so nothing is changed.
    return DeviceRecord::workingFolderProblem();
}

bool Sensor::readFailed(const QString &reason, bool update)
{
    qDebug() << "[SENSOR] Read failed:" << reason;
    if (update)
        readFromDevice = false;
    readProblem = reason;
    showParameters();
    return false;
}

void Sensor::noteReadCancelled()
{
    cancelledByTechnician = true;
    readFailed(DeviceAccess::cancelledText(), true);
}

void Sensor::noteSubnetUnreachable(const QString &reason)
{
    cancelledByTechnician = false;
    readFailed(tr("The PC could not be given an address in the device's subnet, so the device was not contacted: %1")
                       .arg(reason),
               true);
}

bool Sensor::getConfigFromSensor(bool update)
{
    joinController();
    cancelledByTechnician = false;
    if (current.ip.isNull())
        return false;
    const QString refusal = refusalBeforeContact();
    if (!refusal.isEmpty()) {
        if (!addressSharedWith.isEmpty())
            emit sigMessageToUpperLayer(MessageWarning, refusal);
        return readFailed(refusal, update);
    }
    // A read is recorded in the device's log file.
    if (update) {
        const QString folderProblem = DeviceRecord::workingFolderProblem();
        if (!folderProblem.isEmpty())
            return readFailed(folderProblem, update);
    }

    const DeviceAccess::Result read = access().read(current.ip, captureInterface);
    cancelledByTechnician = read.cancelled();
    if (!read.done()) {
        if (read.identityInDoubt())
            emit sigMessageToUpperLayer(MessageWarning, read.failure);
        return readFailed(read.failure, update);
    }
    const IpParameters &values = read.parameters;
    if (update) {
        current = values;
        readFromDevice = true;
        readProblem.clear();
        showParameters();
    } else if (SensorView *window = ensureWindow()) {
        window->fillFields(values);
    }
    qDebug() << "[SENSOR] Current IP address:" << current.ip.toString();
    qDebug() << "[SENSOR] Current Netmask:" << current.mask.toString();
    qDebug() << "[SENSOR] Current gateway:" << current.gateway.toString();
    return true;
}

bool Sensor::setConfigToSensor(const QString &ip, const QString &mask, const QString &gateway)
{
    Applied entered {ip, mask, gateway, {}};
    return writeParameters(entered, IpParameters::parse(ip, mask, gateway, pcAddresses(), &entered.parsed));
}

bool Sensor::writeParameters(const Applied &applied, const QString &inputProblem)
{
    joinController();
    cancelledByTechnician = false;
    const QString &ip = applied.ip;
    const QString &mask = applied.mask;
    const QString &gateway = applied.gateway;
    if (current.ip.isNull())
        return endReconfiguration(ip, mask, gateway, tr("The device's address is not known."));
    // Nothing reaches the device or the files before the input is known to be good.
    const QString problem = inputProblem.isEmpty() ? problemBeforeWrite() : inputProblem;
    if (!problem.isEmpty())
        return endReconfiguration(ip, mask, gateway, problem);
    const IpParameters &entered = applied.parsed;
    change().next = entered;
    logCurrentConfig();

    const DeviceAccess::Result written = access().write(current.ip, captureInterface, entered);
    cancelledByTechnician = written.cancelled();
    // Without the device's confirmation the records keep what was read: the
    // device log holds only parameters known to be the device's.
    if (!written.done())
        return endReconfiguration(ip, mask, gateway, written.failure, written.mayHaveArrived());
    logNewConfig();
    change().written = entered;
    return endReconfiguration(ip, mask, gateway);
}

bool Sensor::endReconfiguration(const QString &ip, const QString &mask, const QString &gateway, const QString &reason,
                                bool outcomeUnknown)
{
    const bool success = reason.isEmpty();
    writeMayHaveArrived = success || outcomeUnknown;
    if (view) {
        view->setBusy(false);
        view->close();
    }
    // The PC's temporary address is gone before the technician reads the outcome.
    if (controller && configuresLocalAddressAutomatically())
        emit sigSensorRequestNetworkRestore();
    emit sigSensorWriteEnded(mac, ip, mask, gateway, reason);
    if (success) {
        emit sigMessageToUpperLayer(MessageInfo,
                                    tr("Reconfiguration succeded - New IP parameters active after reboot"));
        emit sigSensorConfigChanged(mac);
    } else if (outcomeUnknown) {
        // Not told as a failure: the device may well have taken the parameters.
        qDebug() << "[SENSOR] Reconfiguration not confirmed:" << reason;
        emit sigMessageToUpperLayer(MessageWarning, reason);
    } else {
        qDebug() << "[SENSOR] Reconfiguration failed:" << reason;
        emit sigMessageToUpperLayer(MessageError, tr("Reconfiguration failed: %1").arg(reason));
    }
    return success;
}

// Only parameters read from the device are recorded: a record of guesses would
// later come back through Undo or a backup as if they had been the device's.
void Sensor::logCurrentConfig()
{
    if (!readFromDevice) {
        qDebug() << "[SENSOR] Parameters not read, device log file kept:"
                 << record.fileName(DeviceRecord::logExtension);
        return;
    }
    record.write(current);
}

void Sensor::logNewConfig()
{
    record.writeChange(change().next);
}

bool Sensor::readLoggedConfig(const QString &extension)
{
    IpParameters logged;
    if (!record.read(extension, &logged))
        return false;
    change().next = logged;
    return true;
}

bool Sensor::logVerification(const QString &outcome, const QString &details)
{
    return record.logVerification(outcome, details);
}

void Sensor::messageFromLowerLayer(int level, const QString &error)
{
    joinController();
    emit sigMessageToUpperLayer(level, error);
}

void Sensor::controllerEventNetworkReady(bool success)
{
    if (!awaitingNetwork)
        return;
    awaitingNetwork = false;
    // The write ends the busy state at each of its endings. What Apply
    // parsed is written: the fields may have been edited since.
    if (success && isWindowOpen()) {
        writeParameters(applied);
        return;
    }
    if (view)
        view->setBusy(false);
    // The Controller has told why; the write's end is still recorded.
    writeMayHaveArrived = false;
    if (!success)
        emit sigSensorWriteEnded(mac, applied.ip, applied.mask, applied.gateway, subnetUnreachableText());
}

void Sensor::setNeighbourLookup(const NeighbourLookup &lookup)
{
    access().setNeighbourLookup(lookup);
}

DeviceAccess &Sensor::access()
{
    if (!deviceAccess) {
        deviceAccess = std::make_unique<DeviceAccess>(mac);
        // Looked up at each exchange: a waiting handed in later counts.
        deviceAccess->setWaiting([this](const QString &label, const std::function<void()> &work) {
            return waiting(nullptr, label, work);
        });
    }
    return *deviceAccess;
}

QString Sensor::subnetUnreachableText()
{
    return tr("The PC could not be given an address in the device's subnet: nothing was written.");
}

void Sensor::apply(const QString &ip, const QString &mask, const QString &gateway)
{
    // Refused input, a refused device or an unwritable folder never reach the PC's network.
    Applied entered {ip, mask, gateway, {}};
    QString problem = IpParameters::parse(ip, mask, gateway, pcAddresses(), &entered.parsed);
    if (problem.isEmpty())
        problem = problemBeforeWrite();
    if (!problem.isEmpty()) {
        emit sigMessageToUpperLayer(MessageWarning, problem);
        return;
    }
    if (!readFromDevice && !(view && view->confirmUnreadParameters(entered.parsed)))
        return;

    if (view)
        view->setBusy(true);
    if (controller && automaticLocalAddress) {
        // The PC must reach the device where it is now, not where it will be.
        awaitingNetwork = true;
        applied = entered;
        emit sigSensorRequestNetworkChange(current.ip.toString(), current.mask.toString());
        return;
    }
    writeParameters(entered);
}
