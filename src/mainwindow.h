#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "controller.h"
#include "searchsubnet.h"

#include <QList>
#include <QMainWindow>
#include <QMultiHash>
#include <QPair>

class ActivityLog;
class QColor;
class QIcon;
class QListWidgetItem;

namespace Ui {
class MainWindow;
}

// The technician's window: every user action becomes a command to the
// Controller, every list change comes back from it as an item.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(Controller *controller, QWidget *parent = nullptr);
    ~MainWindow() override;

signals:
    void sigMainWindowCmd(Controller::cmdId cmd, const QString &name);

public slots:
    void controllerNewItemHandler(Controller::itemId item, const QString &name);
    void messageFromLowerLayer(int level, const QString &error);

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_pushButton_Scan_clicked();
    void on_pushButton_StopScan_clicked();
    void on_pushButton_Clear_clicked();
    void on_pushButton_ConfigDevice_clicked();
    void on_listWidget_ScanResults_itemClicked(QListWidgetItem *item);
    void on_listWidget_ScanResults_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);
    void on_listWidget_ScanResults_itemActivated(QListWidgetItem *item);
    void on_listWidget_ScanResults_customContextMenuRequested(const QPoint &position);
    void on_actionCopyDevice_triggered();
    void on_pushButton_Exit_clicked();
    void on_actionUserGuide_triggered();
    void on_actionAbout_triggered();
    void on_actionLicenseQt_triggered();
    void on_actionLicenseWinDump_triggered();
    void on_actionLicenseWinPcap_triggered();
    void on_actionExit_triggered();
    void on_comboBox_NetInterfaceSelector_activated(const QString &arg1);
    void on_actionLoadSensor_triggered();
    void on_actionLoadPlan_triggered();
    void on_actionConfigurePlanned_triggered();
    void on_actionExportReport_triggered();
    void on_actionFindRunning_triggered();
    void on_menuFile_aboutToShow();

private:
    // With a title, the text is a page of its own (the user guide), not an about text.
    void showTextFile(const QString &path, const QString &title = QString());
    void setActionIcons();
    void addInterface(const QString &name);
    void offerRememberedInterface();
    void showScanning();
    void showScanStopped();
    void addDeviceEntry(const QString &name);
    void replaceDeviceEntries(const QString &name, const QColor &colour, const QIcon &outcome);
    void showMessage(int level, const QString &text);
    void addActivityLog();
    void logWrite(int reportRow);
    void showMessageBox(int level, const QString &text);

    Ui::MainWindow *ui;
    Controller *controller;
    ActivityLog *activityLog = nullptr;
    // Entry number to its row(s) in the device list, so that an update finds
    // its entry at once however long the list is. Rows are only ever appended
    // or all cleared; a row that no longer holds its entry is skipped.
    QMultiHash<int, int> entryRows;
    // While Configure all planned runs, the warnings and errors it raises are
    // kept here and shown once at its end, so that the run never waits for a
    // click in between.
    bool collectingMessages = false;
    QStringList collectedMessages;
    // The subnet Find running devices chooses first: the factory subnet, then the last one searched.
    QString searchSubnet = SearchSubnet::factory();
    // Messages told while a box waits for its OK: shown after it, in order.
    QList<QPair<int, QString>> waitingMessages;
    bool showingMessage = false;
};

#endif // MAINWINDOW_H
