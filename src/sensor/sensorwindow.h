#ifndef SENSORWINDOW_H
#define SENSORWINDOW_H

#include "sensorview.h"

#include <QWidget>

class Sensor;

namespace Ui {
class Sensor;
}

// A device's configuration window: shows its Sensor's parameters, lets the
// technician edit them, fill in the factory settings or undo the edits, and
// hands Apply to the Sensor.
class SensorWindow : public QWidget, public SensorView
{
    Q_OBJECT

public:
    explicit SensorWindow(Sensor *sensor);
    ~SensorWindow() override;

    // The window factory of a program with windows (Sensor::setWindowFactory).
    static SensorView *create(Sensor *sensor);
    // The window of sensor, made if need be (a window factory must be set).
    static SensorWindow *of(Sensor *sensor);

    Sensor *sensor() const { return device; }

    void showOver(const QWidget *window) override;
    bool isOpen() const override { return isVisible(); }
    void close() override { hide(); }
    void showParameters() override;
    void fillFields(const IpParameters &parameters) override;
    void showLocalAddressChoice(bool automatic) override;
    bool hasUnappliedEdits() const override;
    bool confirmUnreadParameters(const IpParameters &entered) override;
    void setBusy(bool busy) override;

    void setVisible(bool visible) override;

public slots:
    void on_pushButton_apply_clicked();
    void on_pushButton_Undo_clicked();
    void on_pushButton_Done_clicked();
    void on_checkBox_clicked(bool checked);
    void on_checkBox_autoconfig_toggled(bool checked);
    void on_lineEdit_ip_textEdited(const QString &arg1);
    void on_lineEdit_mask_textEdited(const QString &arg1);
    void on_lineEdit_gw_textEdited(const QString &arg1);

private:
    // Makes the window at least as large as its fields and notes need.
    void fitToContent();
    // What showParameters shows; also while the window is made.
    void fillFromSensor();
    void fillAddressFields(const QString &ip, const QString &mask, const QString &gateway);

    Ui::Sensor *ui;
    Sensor *device;
    bool busy = false;
};

#endif // SENSORWINDOW_H
