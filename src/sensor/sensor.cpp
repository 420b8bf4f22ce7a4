// Work in progress: replaced by the real implementation.
#include "sensor.h"
#include "ui_sensor.h"
Sensor::Sensor(const QString &m, QObject *, QWidget *parent) : QWidget(parent), ui(new Ui::Sensor), mac(m) {}
Sensor::~Sensor() { delete ui; }
bool Sensor::setIpParameters(const QString &, const QString &, const QString &) { return false; }
bool Sensor::setNewIpParameters(const QString &, const QString &, const QString &) { return false; }
QString Sensor::getMac() const { return mac; }
QString Sensor::getIp() const { return currentIp.toString(); }
bool Sensor::hasMac(const QString &m) const { return m == mac; }
bool Sensor::getConfigFromSensor(bool) { return false; }
bool Sensor::setConfigToSensor(const QString &, const QString &, const QString &) { return false; }
void Sensor::logCurrentConfig() {}
void Sensor::logNewConfig() {}
bool Sensor::readLoggedConfig(const QString &) { return false; }
void Sensor::messageFromLowerLayer(int, const QString &) {}
void Sensor::controllerEventNetworkReady(bool) {}
void Sensor::on_pushButton_apply_clicked() {}
void Sensor::on_pushButton_Undo_clicked() {}
void Sensor::on_pushButton_Done_clicked() {}
void Sensor::on_checkBox_clicked(bool) {}
void Sensor::on_lineEdit_ip_textEdited(const QString &) {}
void Sensor::on_lineEdit_mask_textEdited(const QString &) {}
void Sensor::on_lineEdit_gw_textEdited(const QString &) {}
