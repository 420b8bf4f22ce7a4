#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "aboutdialog.h"
#include "activitylog.h"
#include "backgroundwork.h"
#include "commissioningreport.h"
#include "deviceentry.h"
#include "logger.h"
#include "messages.h"
#include "sensor.h"
#include "sensorwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QInputDialog>
#include <QListWidget>
#include <QListWidgetItem>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdlib>

namespace {

// A verified device's entry: a dark green, readable on white and on the light
// selection background alike.
const QColor verifiedColour(0x00, 0x80, 0x00);

// A selected entry keeps its own text colour, so that a changed (red) or
// verified (green) entry stays recognisable on the light selection background.
// An entry is at most as wide as the list: a longer one loses its middle, not
// its outcome at the end, which would else lie beyond the list's right edge.
class EntryDelegate : public QStyledItemDelegate
{
public:
    explicit EntryDelegate(QListWidget *list)
        : QStyledItemDelegate(list)
        , list(list)
    { }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize hint = QStyledItemDelegate::sizeHint(option, index);
        hint.setWidth(qMin(hint.width(), list->viewport()->width()));
        return hint;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant colour = index.data(Qt::ForegroundRole);
        if (colour.canConvert<QBrush>())
            option->palette.setBrush(QPalette::HighlightedText, colour.value<QBrush>());
    }

private:
    const QListWidget *list;
};

// An interface's row in the box shows its addresses and link beside its name,
// which stays the row's text: the choice sends the name alone.
class InterfaceRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString summary = index.data(Qt::ToolTipRole).toString();
        if (!summary.isEmpty())
            option->text += QLatin1String("  (") + summary + QLatin1Char(')');
    }
};

// What the window remembers between starts, kept in the working folder like
// every other file of the program, so that each folder keeps its own choice.
QString rememberedChoicesFile()
{
    return QDir::current().filePath(QStringLiteral("miralto.ini"));
}

const QString rememberedInterfaceKey = QStringLiteral("interface");

const int activityPaneHeight = 150;
const int listRoom = 40;
const int guideWidth = 640;
const int guideHeight = 560;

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
    controller->setWaiting(waitWithProgressDialog);
    Sensor::setWindowFactory(SensorWindow::create);

    ui->setupUi(this);
    setWindowTitle(tr("Miralto", "Main window title"));
    setActionIcons();
    addActivityLog();
    ui->listWidget_ScanResults->setItemDelegate(new EntryDelegate(ui->listWidget_ScanResults));
    // Every entry is one line of text: the list then lays out thousands of
    // entries without measuring each of them again whenever one is added.
    ui->listWidget_ScanResults->setUniformItemSizes(true);
    // An entry too long for the list keeps its number and its outcome at the
    // end (" - verified", " - mismatch: ..."); its tooltip holds all of it.
    ui->listWidget_ScanResults->setTextElideMode(Qt::ElideMiddle);
    ui->listWidget_ScanResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->listWidget_ScanResults->setResizeMode(QListView::Adjust);
    // Ctrl+C while the device list has the focus.
    ui->listWidget_ScanResults->addAction(ui->actionCopyDevice);
    ui->comboBox_NetInterfaceSelector->setItemDelegate(new InterfaceRowDelegate(ui->comboBox_NetInterfaceSelector));

    emit sigMainWindowCmd(Controller::CMD_LIST_INTERFACES, QStringLiteral(""));
    offerRememberedInterface();
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::controllerNewItemHandler(Controller::itemId item, const QString &name)
{
    switch (item) {
    case Controller::ITEM_INTERFACE:
        addInterface(name);
        break;
    case Controller::ITEM_NEW_DEVICE:
        addDeviceEntry(name);
        break;
    case Controller::ITEM_UPDATED_DEVICE:
        replaceDeviceEntries(name, Qt::black, QIcon());
        break;
    case Controller::ITEM_CHANGED_DEVICE:
        replaceDeviceEntries(name, Qt::red, style()->standardIcon(QStyle::SP_MessageBoxWarning));
        break;
    case Controller::ITEM_SCAN_STOPPED:
        showScanStopped();
        break;
    case Controller::ITEM_VERIFIED_DEVICE:
        replaceDeviceEntries(name, verifiedColour, style()->standardIcon(QStyle::SP_DialogApplyButton));
        break;
    case Controller::ITEM_MISMATCHED_DEVICE:
        replaceDeviceEntries(name, Qt::red, style()->standardIcon(QStyle::SP_MessageBoxCritical));
        break;
    case Controller::ITEM_SCAN_STARTED:
        showScanning();
        break;
    }
}

// The platform style's own icons, which every desktop theme draws alike.
void MainWindow::setActionIcons()
{
    const QStyle *look = style();
    ui->pushButton_Scan->setIcon(look->standardIcon(QStyle::SP_MediaPlay));
    ui->pushButton_StopScan->setIcon(look->standardIcon(QStyle::SP_MediaStop));
    ui->pushButton_Clear->setIcon(look->standardIcon(QStyle::SP_DialogResetButton));
    ui->pushButton_ConfigDevice->setIcon(look->standardIcon(QStyle::SP_FileDialogDetailedView));
    ui->pushButton_Exit->setIcon(look->standardIcon(QStyle::SP_DialogCloseButton));
    ui->actionLoadSensor->setIcon(look->standardIcon(QStyle::SP_FileIcon));
    ui->actionLoadPlan->setIcon(look->standardIcon(QStyle::SP_DialogOpenButton));
    ui->actionConfigurePlanned->setIcon(look->standardIcon(QStyle::SP_DialogApplyButton));
    ui->actionExportReport->setIcon(look->standardIcon(QStyle::SP_DialogSaveButton));
    ui->actionExit->setIcon(look->standardIcon(QStyle::SP_DialogCloseButton));
    ui->actionUserGuide->setIcon(look->standardIcon(QStyle::SP_DialogHelpButton));
    ui->actionAbout->setIcon(look->standardIcon(QStyle::SP_MessageBoxInformation));
}

void MainWindow::addActivityLog()
{
    auto *dock = new QDockWidget(tr("Activity"), this);
    dock->setObjectName(QStringLiteral("dockWidget_Activity"));
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    activityLog = new ActivityLog(dock);
    activityLog->setObjectName(QStringLiteral("activityLog"));
    activityLog->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    dock->setWidget(activityLog);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    // The window grows by the pane, so that the device list keeps its room.
    resize(width(), height() + activityPaneHeight + listRoom);
    resizeDocks({dock}, {activityPaneHeight}, Qt::Vertical);

    connect(controller, &Controller::sigDeviceRead, this, [this](const QString &mac, bool read, const QString &detail) {
        activityLog->add(mac, read ? tr("Read %1").arg(detail) : tr("Read"),
                         read ? tr("done") : (detail.isEmpty() ? tr("failed") : detail));
    });
    connect(controller->report(), &CommissioningReport::sigRowAdded, this, &MainWindow::logWrite);
    connect(controller, &Controller::sigDeviceVerified, this,
            [this](const QString &mac, bool matches, const QString &detail) {
                activityLog->add(mac, tr("Check after reboot"), matches ? tr("verified") : detail);
            });
    connect(controller, &Controller::sigPlannedDeviceStarted, this, [this](int number, int count, const QString &mac) {
        const QString step = tr("Configure all planned: device %1 of %2").arg(number).arg(count);
        activityLog->add(mac, step, QString());
        statusBar()->showMessage(step + QLatin1String(" (") + mac + QLatin1Char(')'));
    });
}

void MainWindow::logWrite(int reportRow)
{
    const CommissioningReport::Row &row = controller->report()->rows().at(reportRow);
    // A write refused before anything reached the device names no values.
    const QString activity = row.ipWritten.isEmpty()
            ? tr("Write")
            : tr("Write %1 %2 %3").arg(row.ipWritten, row.maskWritten, row.gatewayWritten);
    activityLog->add(row.mac, activity, row.failure.isEmpty() ? tr("done, taken at the next reboot") : row.failure);
}

void MainWindow::addInterface(const QString &name)
{
    QComboBox *box = ui->comboBox_NetInterfaceSelector;
    box->addItem(name);
    box->setItemData(box->count() - 1, controller->interfaceSummary(name), Qt::ToolTipRole);
}

// The interface chosen last in this folder is chosen again when the PC still
// has it; otherwise no interface counts as chosen until the technician picks one.
void MainWindow::offerRememberedInterface()
{
    QComboBox *box = ui->comboBox_NetInterfaceSelector;
    const QString remembered =
            QSettings(rememberedChoicesFile(), QSettings::IniFormat).value(rememberedInterfaceKey).toString();
    const int row =
            remembered.isEmpty() ? -1 : box->findText(remembered, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    box->setCurrentIndex(row);
    if (row >= 0)
        controller->chooseInterface(remembered);
}

void MainWindow::messageFromLowerLayer(int level, const QString &error)
{
    activityLog->add(ActivityLog::deviceNamedIn(error), error,
                     level == MessageError             ? tr("error")
                             : level == MessageWarning ? tr("warning")
                                                       : tr("information"));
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
    auto *box = new QMessageBox(this);
    // Else the platform titles it with the program file's name, "miralto".
    box->setWindowTitle(windowTitle());
    box->setText(messagePrefix(level) + error);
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
        const auto *device = qobject_cast<const SensorWindow *>(widget);
        if (device && device->hasUnappliedEdits())
            edited << device->sensor()->getMac();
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

// The Controller pauses a running scan for the device's read and resumes it,
// so that the devices waiting for their verification go on waiting.
void MainWindow::on_pushButton_ConfigDevice_clicked()
{
    controller->openSelectedDevice(this);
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

// A double click or Enter on an entry configures that device.
void MainWindow::on_listWidget_ScanResults_itemActivated(QListWidgetItem *item)
{
    emit sigMainWindowCmd(Controller::CMD_SELECT_DEVICE, item->text());
    on_pushButton_ConfigDevice_clicked();
}

void MainWindow::on_listWidget_ScanResults_customContextMenuRequested(const QPoint &position)
{
    QListWidgetItem *entry = ui->listWidget_ScanResults->itemAt(position);
    if (!entry)
        return;
    ui->listWidget_ScanResults->setCurrentItem(entry);
    QMenu menu(this);
    menu.addAction(ui->actionCopyDevice);
    menu.exec(ui->listWidget_ScanResults->viewport()->mapToGlobal(position));
}

// The current entry's MAC and address, separated by a tab so that they paste
// into two cells of a spreadsheet.
void MainWindow::on_actionCopyDevice_triggered()
{
    const QListWidgetItem *entry = ui->listWidget_ScanResults->currentItem();
    QString mac;
    QString ip;
    if (entry && deviceEntryAddresses(entry->text(), &mac, &ip))
        QApplication::clipboard()->setText(mac + QLatin1Char('\t') + ip);
}

// Kept on purpose: see docs/architecture.md. The scan stops first, so that
// the devices still waiting for their verification are named once.
void MainWindow::on_pushButton_Exit_clicked()
{
    on_pushButton_StopScan_clicked();
    std::exit(0);
}

// The guide in the language of the installed translation: the translation
// names the page of its language.
void MainWindow::on_actionUserGuide_triggered()
{
    showTextFile(tr(":/Help/guide.html", "The user guide's page in this language"), tr("Miralto User Guide"));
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
    on_pushButton_Exit_clicked();
}

// The title bar's close leaves as EXIT does: the scan stops first, so that the
// devices still waiting for their verification are named once.
void MainWindow::closeEvent(QCloseEvent *event)
{
    on_pushButton_StopScan_clicked();
    QMainWindow::closeEvent(event);
}

void MainWindow::on_comboBox_NetInterfaceSelector_activated(const QString &arg1)
{
    emit sigMainWindowCmd(Controller::CMD_SELECT_INTERFACE, arg1);
    QSettings(rememberedChoicesFile(), QSettings::IniFormat).setValue(rememberedInterfaceKey, arg1);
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
    statusBar()->clearMessage();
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

// The search's warnings (a device that could not be read) are shown once, with
// its outcome, so that it never waits for a click in between.
void MainWindow::on_actionFindRunning_triggered()
{
    // The subnets where devices are likely, the last one searched chosen; any
    // other may be typed.
    QStringList offered = controller->offeredSearchSubnets();
    if (!offered.contains(searchSubnet))
        offered.append(searchSubnet);
    bool accepted = false;
    const QString subnet =
            QInputDialog::getItem(this, tr("Find running devices"),
                                  tr("Subnet to search (network address and prefix length, /24 or narrower):"), offered,
                                  offered.indexOf(searchSubnet), true, &accepted);
    if (!accepted)
        return;
    searchSubnet = subnet.trimmed();
    collectingMessages = true;
    collectedMessages.clear();
    const Controller::Search search = controller->findRunningDevices(searchSubnet, this);
    collectingMessages = false;

    int level = MessageWarning;
    QStringList lines;
    if (search.cancelled) {
        lines << tr("The search for running devices was cancelled.");
    } else if (!search.searched) {
        level = MessageError;
    } else if (search.devices.isEmpty()) {
        lines << tr("No running device answered in %1 (or none passes config.xml's MAC prefix filter).")
                         .arg(searchSubnet);
    } else {
        const int read =
                static_cast<int>(std::count_if(search.devices.cbegin(), search.devices.cend(),
                                               [](const Controller::FoundDevice &device) { return device.read; }));
        lines << tr("%1 running devices found in %2, the parameters of %3 read; the list marks them \"found running\".")
                         .arg(search.devices.size())
                         .arg(searchSubnet)
                         .arg(read);
        for (const Controller::FoundDevice &device : search.devices) {
            if (!device.read)
                lines << tr("%1 at %2: not read: %3").arg(device.mac, device.ip, device.notReadReason);
        }
        if (read == search.devices.size())
            level = MessageInfo;
    }
    lines << collectedMessages;
    collectedMessages.clear();
    if (!lines.isEmpty())
        showMessage(level, lines.join(QLatin1Char('\n')));
}

void MainWindow::on_actionExportReport_triggered()
{
    const QString path =
            QFileDialog::getSaveFileName(this, tr("Export Report"), tr("%1/report.csv").arg(QDir::currentPath()),
                                         tr("CSV Files (*.csv);;All Files (*)"));
    if (path.isEmpty())
        return;
    QString problem;
    if (!controller->report()->save(path, &problem)) {
        showMessage(MessageError, problem);
        return;
    }
    // The session's activity lies beside the report: report.csv, report-activity.txt.
    const QFileInfo report(path);
    const QString activityPath = report.dir().filePath(report.completeBaseName() + QStringLiteral("-activity.txt"));
    if (!activityLog->save(activityPath, &problem)) {
        showMessage(MessageError, problem);
        return;
    }
    showMessage(MessageInfo,
                tr("The report was saved to %1, the session's activity to %2.")
                        .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(activityPath)));
}

void MainWindow::showTextFile(const QString &path, const QString &title)
{
    Logger logger;
    if (!logger.open(path, QIODevice::ReadOnly))
        return;
    QString text;
    logger.readAll(&text);
    auto *dialog = new AboutDialog(text, this);
    if (!title.isEmpty()) {
        dialog->setWindowTitle(title);
        dialog->resize(guideWidth, guideHeight);
    }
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
    list->item(list->count() - 1)->setToolTip(name);
    int number = 0;
    if (deviceEntryNumber(name, &number))
        entryRows.insert(number, list->count() - 1);
}

// Every entry whose leading number equals the item's is replaced; an item
// without a leading number, or matching no entry, changes nothing. The icon
// tells the outcome by its shape, not by colour alone.
void MainWindow::replaceDeviceEntries(const QString &name, const QColor &colour, const QIcon &outcome)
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
        entry->setToolTip(name);
        entry->setForeground(colour);
        entry->setIcon(outcome);
    }
}
