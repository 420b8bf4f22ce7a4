// Work in progress: replaced by the real implementation.
#include "mainwindow.h"
#include "ui_mainwindow.h"
MainWindow::MainWindow(Controller *c, QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow), controller(c) { ui->setupUi(this); }
MainWindow::~MainWindow() { delete ui; }
void MainWindow::controllerNewItemHandler(Controller::itemId, const QString &) {}
void MainWindow::messageFromLowerLayer(int, const QString &) {}
void MainWindow::on_pushButton_Scan_clicked() {}
void MainWindow::on_pushButton_StopScan_clicked() {}
void MainWindow::on_pushButton_Clear_clicked() {}
void MainWindow::on_pushButton_ConfigDevice_clicked() {}
void MainWindow::on_listWidget_ScanResults_itemClicked(QListWidgetItem *) {}
void MainWindow::on_pushButton_Exit_clicked() {}
void MainWindow::on_actionAbout_triggered() {}
void MainWindow::on_actionLicenseQt_triggered() {}
void MainWindow::on_actionLicenseWinDump_triggered() {}
void MainWindow::on_actionLicenseWinPcap_triggered() {}
void MainWindow::on_actionExit_triggered() {}
void MainWindow::on_comboBox_NetInterfaceSelector_activated(const QString &) {}
void MainWindow::on_actionLoadSensor_triggered() {}
void MainWindow::showTextFile(const QString &) {}
