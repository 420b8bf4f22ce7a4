#ifndef SENSOR_H
#define SENSOR_H

#include "deviceaccess.h"
#include "devicerecord.h"
#include "ipparameters.h"

#include <QHostAddress>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class Sensor;
}

// One device: its record (MAC text, current and pending IP parameters) and its
// configuration window, which reads and writes the parameters over Modbus TCP.
// The window's form is built when it is first shown or its fields are first
// needed, so that a device that is only listed costs little.
class Sensor : public QWidget
{
    Q_OBJECT

public:
    using NeighbourLookup = DeviceAccess::NeighbourLookup;

    Sensor(const QString &mac, QObject *controller, QWidget *parent = nullptr);
    ~Sensor() override;

    // Shows the device window and raises it; a window not open yet opens
    // centred over window (when given), not where the desktop would put it.
    void showOver(const QWidget *window);

    // Record side.
    bool setIpParameters(const QString &ip, const QString &mask, const QString &gateway);
    bool setNewIpParameters(const QString &ip, const QString &mask, const QString &gateway);
    QString getMac() const;
    QString getIp() const;
    QString getMask() const { return currentMask.toString(); }
    QString getGateway() const { return currentGateway.toString(); }
    bool hasMac(const QString &mac) const;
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
    // The state of "Configure local address automatically (recommended)".
    bool configuresLocalAddressAutomatically() const;
    void setConfiguresLocalAddressAutomatically(bool automatic);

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

    // Why a write ended before it began when the PC could not be given an
    // address in the device's subnet.
    static QString subnetUnreachableText();
    // Why a read or write ended when the technician cancelled it before the write was sent.
    static QString cancelledText();
    // Why the device's records cannot be kept in the working folder; empty
    // when they can.
    static QString workingFolderProblem();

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

    // Builds the window's form if it is not built yet.
    void ensureWindow();
    void setVisible(bool visible) override;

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
    void on_pushButton_apply_clicked();
    void on_pushButton_Undo_clicked();
    void on_pushButton_Done_clicked();
    void on_checkBox_clicked(bool checked);
    void on_lineEdit_ip_textEdited(const QString &arg1);
    void on_lineEdit_mask_textEdited(const QString &arg1);
    void on_lineEdit_gw_textEdited(const QString &arg1);

private:
    Ui::Sensor *form();
    void joinController();
    void showParameters();
    // Makes the window at least as large as its fields and notes need.
    void fitToContent();
    void fillAddressFields(const QString &ip, const QString &mask, const QString &gateway);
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
    // Why the entered parameters must not be written (empty when they may):
    // invalid input, a refused device, or a working folder that keeps no records.
    QString problemBeforeChange(const QString &ip, const QString &mask, const QString &gateway,
                                IpParameters *entered) const;
    // Why checked parameters must not be written now (empty when they may).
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
    // Asks the technician to confirm a mask and gateway that were never read from the device.
    bool confirmUnreadParameters(const IpParameters &entered);
    // The exchange with the device, made when it is first contacted.
    DeviceAccess &access();

    Ui::Sensor *ui = nullptr;
    QString mac;
    // The device's files in the working folder.
    DeviceRecord record;
    QString captureInterface;
    QString addressSharedWith;
    QHostAddress currentIp;
    QHostAddress currentMask;
    QHostAddress currentGateway;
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
    bool onCommandLine = false;
    // What Apply parsed, kept while the PC is given an address in the device's subnet.
    Applied applied;
    // From a commissioning plan; planned.ip is empty when the device has none.
    struct Planned
    {
        QString ip, mask, gateway, name;
    } planned;
};

#endif // SENSOR_H
