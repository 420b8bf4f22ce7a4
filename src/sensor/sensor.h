#ifndef SENSOR_H
#define SENSOR_H

#include "logger.h"
#include "modbustcp.h"

#include <QHostAddress>
#include <QWidget>

namespace Ui {
class Sensor;
}

// One device: its record (MAC text, current and pending IP parameters) and its
// configuration window, which reads and writes the parameters over Modbus TCP.
class Sensor : public QWidget
{
    Q_OBJECT

public:
    Sensor(const QString &mac, QObject *controller, QWidget *parent = nullptr);
    ~Sensor() override;

    // Record side.
    bool setIpParameters(const QString &ip, const QString &mask, const QString &gateway);
    bool setNewIpParameters(const QString &ip, const QString &mask, const QString &gateway);
    QString getMac() const;
    QString getIp() const;
    bool hasMac(const QString &mac) const;
    // The PC interface (human-readable name) of the capture that found the
    // device; every operation on the device goes through it.
    void setCaptureInterface(const QString &name) { captureInterface = name; }
    QString getCaptureInterface() const { return captureInterface; }
    // The entries of other listed devices that announced the same address, as
    // the device list shows them ("1, 4"); empty when the address is the
    // device's alone. Reading or writing such a device is refused.
    void setAddressSharedWith(const QString &entries) { addressSharedWith = entries; }
    QString getAddressSharedWith() const { return addressSharedWith; }

    // Device IP parameters over Modbus TCP.
    bool getConfigFromSensor(bool update);
    bool setConfigToSensor(const QString &ip, const QString &mask, const QString &gateway);

    // Device log file.
    void logCurrentConfig();
    void logNewConfig();
    bool readLoggedConfig(const QString &extension);

signals:
    void sigMessageToUpperLayer(int level, const QString &error);
    void sigSensorRequestNetworkChange(const QString &ip, const QString &mask);
    void sigSensorRequestNetworkRestore();
    void sigSensorConfigChanged(const QString &mac);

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
    // Name of the device log file with this extension, or an empty text when
    // the MAC text is not one that may name a file.
    QString logFileName(const QString &extension) const;
    void writeRecord(const QString &fileName, const QHostAddress &ip, const QHostAddress &mask,
                     const QHostAddress &gateway);
    bool endReconfiguration(bool success);

    Ui::Sensor *ui;
    QString mac;
    QString captureInterface;
    QString addressSharedWith;
    QHostAddress currentIp;
    QHostAddress currentMask;
    QHostAddress currentGateway;
    QHostAddress newIp;
    QHostAddress newMask;
    QHostAddress newGateway;
    bool hasController = false;
    // Set while this window's own network change request is unanswered: the
    // answer reaches every device window, and only the asking one acts on it.
    bool awaitingNetwork = false;
    Logger logger;
    Modbustcp modbus;
};

#endif // SENSOR_H
