#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "aboutdialog.h"
#include "commissioningreport.h"
#include "deviceentry.h"
#include "logger.h"
#include "messages.h"
#include "sensor.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QStyledItemDelegate>

#include <cstdlib>

namespace {

// A verified device's entry: a dark green, readable on white and on the light
// selection background alike.
const QColor verifiedColour(0x00, 0x80, 0x00);

// A selected entry keeps its own text colour, so that a changed (red) or
// verified (green) entry stays recognisable on the light selection background.
class EntryDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant colour = index.data(Qt::ForegroundRole);
        if (colour.canConvert<QBrush>())
            option->palette.setBrush(QPalette::HighlightedText, colour.value<QBrush>());
    }
};

} // namespace

MainWindow::MainWindow(Controller *controller, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , controller(controller)
{
    // Registered as enumerations so that items and commands can also cross threads queued.
    qRegisterMetaType<Controller::itemId>("Controller::itemId");
    connect(controller, &Controller::sigControllerNewItem, this, &MainWindow::controllerNewItemHandler);
    connect(controller, &Controller::sigMessageToUpperLayer, this, &MainWindow::messageFromLowerLayer);
    qRegisterMetaType<Controller::cmdId>("Controller::cmdId");
    connect(this, &MainWindow::sigMainWindowCmd, controller, &Controller::mainWindowCmdHandler);

    ui->setupUi(this);
    setWindowTitle(tr("Miralto", "Main window title"));
    ui->listWidget_ScanResults->setItemDelegate(new EntryDelegate(ui->listWidget_ScanResults));
    // Every entry is one line of text: the list then lays out thousands of
    // entries without measuring each of them again whenever one is added.
    ui->listWidget_ScanResults->setUniformItemSizes(true);

    emit sigMainWindowCmd(Controller::CMD_LIST_INTERFACES, QStringLiteral(""));
    // No interface counts as chosen until the technician picks one.
    ui->comboBox_NetInterfaceSelector->setCurrentIndex(-1);
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::controllerNewItemHandler(Controller::itemId item, const QString &name)
{
    switch (item) {
    case Controller::ITEM_INTERFACE:
        ui->comboBox_NetInterfaceSelector->addItem(name);
        break;
    case Controller::ITEM_NEW_DEVICE:
        addDeviceEntry(name);
        break;
    case Controller::ITEM_UPDATED_DEVICE:
        replaceDeviceEntries(name, Qt::black);
        break;
    case Controller::ITEM_CHANGED_DEVICE:
        replaceDeviceEntries(name, Qt::red);
        break;
    case Controller::ITEM_SCAN_STOPPED:
        showScanStopped();
        break;
    case Controller::ITEM_VERIFIED_DEVICE:
        replaceDeviceEntries(name, verifiedColour);
        break;
    case Controller::ITEM_MISMATCHED_DEVICE:
        replaceDeviceEntries(name, Qt::red);
        break;
    case Controller::ITEM_SCAN_STARTED:
        showScanning();
        break;
    }
}

void MainWindow::messageFromLowerLayer(int level, const QString &error)
{
    if (!collectingMessages) {
        showMessage(level, error);
        return;
    }
    // A device's success is counted in the run's summary.
    if (level == MessageError || level == MessageWarning)
        collectedMessages << error;
}

// One box at a time: a box opened while another waits for its OK would cover
// it, and the later message (a capture's end) would be read before the
// earlier one (its start).
void MainWindow::showMessage(int level, const QString &error)
{
    waitingMessages.append(qMakePair(level, error));
    if (showingMessage)
        return;
    showingMessage = true;
    while (!waitingMessages.isEmpty()) {
        const QPair<int, QString> next = waitingMessages.takeFirst();
        showMessageBox(next.first, next.second);
    }
    showingMessage = false;
}

void MainWindow::showMessageBox(int level, const QString &error)
{
    QString prefix;
    switch (level) {
    case MessageError:
        prefix = tr("ERROR: ", "Text on ERROR pop ups");
        break;
    case MessageWarning:
        prefix = tr("WARNING: ", "Text on WARNING pop ups");
        break;
    default:
        prefix = tr("INFO: ", "Text on INFO pop ups");
        break;
    }
    auto *box = new QMessageBox(this);
    // Else the platform titles it with the program file's name, "miralto".
    box->setWindowTitle(windowTitle());
    box->setText(prefix + error);
    box->exec();
}

void MainWindow::on_pushButton_Scan_clicked()
{
    showScanning();
    emit sigMainWindowCmd(Controller::CMD_START_SCAN, QStringLiteral(""));
}

void MainWindow::on_pushButton_StopScan_clicked()
{
    emit sigMainWindowCmd(Controller::CMD_STOP_SCAN, QStringLiteral(""));
    showScanStopped();
}

void MainWindow::on_pushButton_Clear_clicked()
{
    // CLEAR closes every device window: edits not yet applied are lost only when the technician agrees.
    QStringList edited;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        const auto *device = qobject_cast<const Sensor *>(widget);
        if (device && device->hasUnappliedEdits())
            edited << device->getMac();
    }
    if (!edited.isEmpty() &&
        QMessageBox::question(this, tr("CLEAR"),
                              tr("The device window of %1 holds changes that were not applied. Clear the list and "
                                 "close the window anyway?")
                                      .arg(edited.join(QLatin1String(", "))),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    emit sigMainWindowCmd(Controller::CMD_CLEAR_DEVICES, QStringLiteral(""));
    ui->listWidget_ScanResults->clear();
}

void MainWindow::on_pushButton_ConfigDevice_clicked()
{
    on_pushButton_StopScan_clicked();
    controller->openSelectedDevice();
}

// Kept on purpose: see docs/architecture.md.
void MainWindow::on_listWidget_ScanResults_itemClicked(QListWidgetItem *item)
{
    emit sigMainWindowCmd(Controller::CMD_SELECT_DEVICE, item->text());
}

// The selection follows the current entry however it moves: mouse, arrow keys, Home/End.
void MainWindow::on_listWidget_ScanResults_currentItemChanged(QListWidgetItem *current, QListWidgetItem *)
{
    if (current)
        emit sigMainWindowCmd(Controller::CMD_SELECT_DEVICE, current->text());
}

// Kept on purpose: see docs/architecture.md.
void MainWindow::on_pushButton_Exit_clicked()
{
    std::exit(0);
}

void MainWindow::on_actionAbout_triggered()
{
    showTextFile(QStringLiteral(":/Licences/General.txt"));
}

void MainWindow::on_actionLicenseQt_triggered()
{
    showTextFile(QStringLiteral(":/Licences/Qt.txt"));
}

void MainWindow::on_actionLicenseWinDump_triggered()
{
    showTextFile(QStringLiteral(":/Licences/WinDump.txt"));
}

void MainWindow::on_actionLicenseWinPcap_triggered()
{
    showTextFile(QStringLiteral(":/Licences/WinPcap.txt"));
}

void MainWindow::on_actionExit_triggered()
{
    std::exit(0);
}

void MainWindow::on_comboBox_NetInterfaceSelector_activated(const QString &arg1)
{
    emit sigMainWindowCmd(Controller::CMD_SELECT_INTERFACE, arg1);
}

void MainWindow::on_actionLoadSensor_triggered()
{
    const QString path =
            QFileDialog::getOpenFileName(this, tr("Load Device"), tr("%1/device.log").arg(QDir::currentPath()),
                                         tr("Log Files (*.log);;All Files (*)"));
    if (!path.isEmpty())
        emit sigMainWindowCmd(Controller::CMD_LOAD_DEVICE, path);
}

void MainWindow::on_actionLoadPlan_triggered()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Load Plan"), QDir::currentPath(),
                                                      tr("Plans (*.csv);;All Files (*)"));
    if (!path.isEmpty())
        controller->loadPlan(path);
    on_menuFile_aboutToShow();
}

// Configure all planned is only offered while a listed device has a row.
void MainWindow::on_menuFile_aboutToShow()
{
    ui->actionConfigurePlanned->setEnabled(!controller->plannedDevices().isEmpty());
}

void MainWindow::on_actionConfigurePlanned_triggered()
{
    const QStringList planned = controller->plannedDevices();
    if (planned.isEmpty()) {
        showMessage(MessageWarning, tr("No listed device has a row of the plan: load a plan and scan first."));
        return;
    }
    const int count = planned.size();
    const QString question = (count == 1 ? tr("Write the planned parameters to 1 listed device?")
                                         : tr("Write the planned parameters to %1 listed devices?").arg(count)) +
            QLatin1Char('\n') + planned.join(QLatin1String(", ")) + QLatin1Char('\n') +
            tr("Each device is read first; a device that fails is left as it is and the next one follows. Cancel "
               "ends the run.");
    if (QMessageBox::question(this, tr("Configure all planned"), question, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return;

    collectingMessages = true;
    collectedMessages.clear();
    const Controller::PlannedRun run = controller->configurePlannedDevices();
    collectingMessages = false;
    QString summary = tr("%1 of %2 planned devices took their parameters; each takes them when it next boots.")
                              .arg(run.configured)
                              .arg(count);
    if (!run.notReached.isEmpty())
        summary += QLatin1Char('\n') +
                tr("Configure all planned was cancelled; these devices were not touched: %1")
                        .arg(run.notReached.join(QLatin1String(", ")));
    if (!collectedMessages.isEmpty())
        summary += QLatin1Char('\n') + collectedMessages.join(QLatin1Char('\n'));
    summary += QLatin1Char('\n') + tr("File > Export Report saves what was done to each device.");
    collectedMessages.clear();
    showMessage(run.configured == count ? MessageInfo : MessageWarning, summary);
}

void MainWindow::on_actionExportReport_triggered()
{
    const QString path =
            QFileDialog::getSaveFileName(this, tr("Export Report"), tr("%1/report.csv").arg(QDir::currentPath()),
                                         tr("CSV Files (*.csv);;All Files (*)"));
    if (path.isEmpty())
        return;
    QString problem;
    if (controller->report()->save(path, &problem))
        showMessage(MessageInfo, tr("The report was saved to %1.").arg(QDir::toNativeSeparators(path)));
    else
        showMessage(MessageError, problem);
}

void MainWindow::showTextFile(const QString &path)
{
    Logger logger;
    if (!logger.open(path, QIODevice::ReadOnly))
        return;
    QString text;
    logger.readAll(&text);
    auto *dialog = new AboutDialog(text, this);
    dialog->setModal(false);
    dialog->show();
    logger.close();
}

void MainWindow::showScanning()
{
    ui->label_capturing->setText(QLatin1String("<span style=\" font-weight:bold; color:#0A79C9;\">") + tr("Scanning") +
                                 QLatin1String("</span>"));
    // A full bar, not the busy animation (a range of 0 to 0): that one wakes
    // the window some 200 times a second for as long as a scan runs.
    ui->progressBar_capturing->setValue(ui->progressBar_capturing->maximum());
}

void MainWindow::showScanStopped()
{
    ui->label_capturing->setText(QLatin1String("<span style=\" font-weight:bold;\">") + tr("Stopped") +
                                 QLatin1String("</span>"));
    ui->progressBar_capturing->setMaximum(10);
    ui->progressBar_capturing->setValue(0);
}

void MainWindow::addDeviceEntry(const QString &name)
{
    QListWidget *list = ui->listWidget_ScanResults;
    if (list->count() == 0)
        entryRows.clear();
    list->addItem(name);
    int number = 0;
    if (deviceEntryNumber(name, &number))
        entryRows.insert(number, list->count() - 1);
}

// Every entry whose leading number equals the item's is replaced; an item
// without a leading number, or matching no entry, changes nothing.
void MainWindow::replaceDeviceEntries(const QString &name, const QColor &colour)
{
    int number = 0;
    if (!deviceEntryNumber(name, &number))
        return;
    for (auto row = entryRows.find(number); row != entryRows.end() && row.key() == number; ++row) {
        QListWidgetItem *entry = ui->listWidget_ScanResults->item(row.value());
        int shownNumber = -1;
        if (!entry || !deviceEntryNumber(entry->text(), &shownNumber) || shownNumber != number)
            continue;
        entry->setText(name);
        entry->setForeground(colour);
    }
}
