#ifndef SENSOR_H
#define SENSOR_H

#include "deviceaccess.h"
#include "devicerecord.h"
#include "ipparameters.h"
#include "waiting.h"

#include <QHostAddress>
#include <QObject>

#include <functional>
#include <memory>

class QWidget;
class SensorView;

// One device: its record (MAC text, current and pending IP parameters), the
// reads and writes of its parameters over Modbus TCP, and its configuration
// window when the program has windows. The window is made when it is first
// shown or its fields are first needed, so that a device that is only listed
// costs little; miralto-cli's devices have none.
class Sensor : public QObject
{
    Q_OBJECT

public:
    using NeighbourLookup = DeviceAccess::NeighbourLookup;
    // Makes a device's window; the program with windows says once how.
    using WindowFactory = std::function<SensorView *(Sensor *sensor)>;
    static void setWindowFactory(const WindowFactory &factory);

    Sensor(const QString &mac, QObject *controller, QObject *parent = nullptr);
    ~Sensor() override;

    // Shows the device window and raises it; a window not open yet opens
    // centred over window (none: the active one), not where the desktop would
    // put it. Nothing shows without a window factory.
    void showOver(const QWidget *window);
    // Makes the window if there is none yet and a factory makes one; the
    // window, or none.
    SensorView *ensureWindow();
    bool isWindowOpen() const;

    // Record side.
    bool setIpParameters(const QString &ip, const QString &mask, const QString &gateway);
    bool setNewIpParameters(const QString &ip, const QString &mask, const QString &gateway);
    QString getMac() const { return mac; }
    QString getIp() const { return current.ip.toString(); }
    QString getMask() const { return current.mask.toString(); }
    QString getGateway() const { return current.gateway.toString(); }
    bool hasMac(const QString &otherMac) const { return mac == otherMac; }
    // True when the current mask and gateway were read from the device, not
    // taken from discovery or a file.
    bool parametersRead() const { return readFromDevice; }
    // Why the last read failed, in the technician's words; empty after a good read.
    QString readProblemText() const { return readProblem; }
    // Parameters a commissioning plan gives the device (empty texts: none).
    // The window's fields then show them, ready to be applied, while the
    // parameters read from the device stay its current ones (parametersRead(),
    // the device log file, Undo) and a note below the buttons names both.
    void setPlannedParameters(const QString &ip, const QString &mask, const QString &gateway, const QString &name);
    // The PC interface (human-readable name) of the capture that found the
    // device; every operation on the device goes through it.
    void setCaptureInterface(const QString &name) { captureInterface = name; }
    QString getCaptureInterface() const { return captureInterface; }
    // The entries of other listed devices that announced the same address, as
    // the device list shows them ("1, 4"); empty when the address is the
    // device's alone. Reading or writing such a device is refused.
    void setAddressSharedWith(const QString &entries) { addressSharedWith = entries; }
    QString getAddressSharedWith() const { return addressSharedWith; }
    // The PC's address the Controller borrowed in a device's subnet, empty when
    // it borrows none: the PC gives it back after the write, so a device may be given it.
    using BorrowedAddressLookup = std::function<QString()>;
    void setBorrowedPcAddressLookup(const BorrowedAddressLookup &lookup) { borrowedPcAddress = lookup; }
    // Set for a device handled on the command line: advice then names what it
    // has, not the window's CLEAR.
    void setOnCommandLine(bool commandLine) { onCommandLine = commandLine; }
    // Replaces the neighbour table lookup (the PC's own by default).
    void setNeighbourLookup(const NeighbourLookup &lookup);
    // How a read or write waits for the device (by default in the event
    // loop, never cancelled); the Controller hands in its own.
    void setWaiting(const Waiting &waitingForDevice) { waiting = waitingForDevice; }
    // The state of "Configure local address automatically (recommended)".
    bool configuresLocalAddressAutomatically() const { return automaticLocalAddress; }
    void setConfiguresLocalAddressAutomatically(bool automatic);
    // The window's Apply: checks the entered parameters and writes them,
    // through a temporary address of the PC when the local address is
    // configured automatically.
    void apply(const QString &ip, const QString &mask, const QString &gateway);

    // Device IP parameters over Modbus TCP.
    bool getConfigFromSensor(bool update);
    bool setConfigToSensor(const QString &ip, const QString &mask, const QString &gateway);
    // Whether the technician cancelled the last read or write.
    bool wasCancelled() const { return cancelledByTechnician; }
    // Whether the last write's parameters reached the device, or may have
    // (sent without a confirmation); false when it was refused before.
    bool lastWriteMayHaveArrived() const { return writeMayHaveArrived; }
    // A read the technician cancelled before the device was contacted (while
    // the PC was given an address in its subnet).
    void noteReadCancelled();
    // A read that ended before the device was contacted because the PC could
    // not be given an address in its subnet; reason says why, as it was told.
    void noteSubnetUnreachable(const QString &reason);
    // The parameters the last successful write sent to the device (null
    // addresses before any).
    IpParameters writtenParameters() const { return changeParameters ? changeParameters->written : IpParameters(); }
    // The parameters to be written next, or loaded from a record by readLoggedConfig.
    IpParameters nextParameters() const { return changeParameters ? changeParameters->next : IpParameters(); }
    // The parameters the device holds as far as known: the address it
    // announced, mask and gateway as read (parametersRead()).
    const IpParameters &currentParameters() const { return current; }
    // From a commissioning plan; ip is empty when the device has none.
    struct Planned
    {
        QString ip, mask, gateway, name;
    };
    const Planned &plannedParameters() const { return planned; }

    // Why a write ended before it began when the PC could not be given an
    // address in the device's subnet.
    static QString subnetUnreachableText();

    // Device log file.
    void logCurrentConfig();
    void logNewConfig();
    bool readLoggedConfig(const QString &extension);
    // Appends one line to <MAC>.verify: the time (UTC), the MAC, the outcome
    // and what it rests on. False when the line could not be written.
    bool logVerification(const QString &outcome, const QString &details);

    // True while the window is open with fields the technician edited since
    // they were last filled.
    bool hasUnappliedEdits() const;

signals:
    void sigMessageToUpperLayer(int level, const QString &error);
    void sigSensorRequestNetworkChange(const QString &ip, const QString &mask);
    void sigSensorRequestNetworkRestore();
    void sigSensorConfigChanged(const QString &mac);
    // Every write's end: the parameters that were to be written, as given,
    // and why the write failed (empty when the device took them).
    void sigSensorWriteEnded(const QString &mac, const QString &ip, const QString &mask, const QString &gateway,
                             const QString &failure);

public slots:
    void messageFromLowerLayer(int level, const QString &error);
    void controllerEventNetworkReady(bool success);

private:
    void joinController();
    void showParameters();
    // Ends a write of ip, mask and gateway: a failure when reason is not empty,
    // told as a warning when the device may have taken them (outcomeUnknown).
    bool endReconfiguration(const QString &ip, const QString &mask, const QString &gateway,
                            const QString &reason = QString(), bool outcomeUnknown = false);
    bool readFailed(const QString &reason, bool update);

    // Why the device must not be contacted now (empty when it may): another
    // entry shares its address, or it lies outside the interface's subnets in manual mode.
    QString refusalBeforeContact() const;
    // The PC's lasting addresses on the device's interface: not the one it
    // borrows in the device's subnet.
    QList<QHostAddress> pcAddresses() const;
    // Why checked parameters must not be written now (empty when they may): a
    // refused device, or a working folder that keeps no records.
    QString problemBeforeWrite() const;
    // The parameters as the technician entered them and as they were parsed.
    struct Applied
    {
        QString ip, mask, gateway;
        IpParameters parsed;
    };
    // Writes parsed parameters to the device and ends the change, or ends it
    // at the first problem: the input's, else one that forbids the write now.
    bool writeParameters(const Applied &applied, const QString &inputProblem = QString());
    // The exchange with the device, made when it is first contacted.
    DeviceAccess &access();

    std::unique_ptr<SensorView> view;
    QString mac;
    // The device's files in the working folder.
    DeviceRecord record;
    QString captureInterface;
    QString addressSharedWith;
    IpParameters current;
    // The parameters of a change: the ones to be written (or taken from the
    // record for Undo) and the last ones written. Made at the first change:
    // most listed devices are never changed, and each address costs memory.
    struct Change
    {
        IpParameters next;
        IpParameters written;
    };
    Change &change();
    std::unique_ptr<Change> changeParameters;
    bool readFromDevice = false;
    bool cancelledByTechnician = false;
    bool writeMayHaveArrived = false;
    // Why the last read failed, shown in the window; empty after a good read.
    QString readProblem;
    QObject *controller;
    bool joined = false;
    // Set while this window's own network change request is unanswered: the
    // answer reaches every device window, and only the asking one acts on it.
    bool awaitingNetwork = false;
    std::unique_ptr<DeviceAccess> deviceAccess;
    BorrowedAddressLookup borrowedPcAddress;
    Waiting waiting;
    bool onCommandLine = false;
    bool automaticLocalAddress = true;
    // What Apply parsed, kept while the PC is given an address in the device's subnet.
    Applied applied;
    Planned planned;
};

#endif // SENSOR_H
