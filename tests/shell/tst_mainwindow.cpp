// The main window: its form, the commands it sends, the items and messages it
// shows, the about and licence dialogs, and the exit actions (in a child
// process, since they end the process).
#include "aboutdialog.h"
#include "activitylog.h"
#include "backgroundwork.h"
#include "commissioningreport.h"
#include "controller.h"
#include "formchecks.h"
#include "mainwindow.h"
#include "modalcloser.h"
#include "netconfig.h"
#include "netsh.h"
#include "sensor.h"
#include "sensorwindow.h"
#include "testfiles.h"
#include "workingfolderlock.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextCodec>
#include <QtTest>

#include <memory>

namespace {

// Set by runExitChildProcess to the exit action's name and read by main, which then plays the exit
// child instead of running the tests. An empty value counts as unset, so the name given must not
// be empty.
const char *const exitChildVariable = "MIRALTO_SHELL_EXIT_CHILD";
// Set: the exit child leaves while two devices wait for their verification.
const char *const exitWaitsVariable = "MIRALTO_SHELL_EXIT_WAITS";
// Shared by both processes of the exit test: the child lists these devices and expects a
// verification from each, and the parent joins them with ", " to build the one message it wants to
// see. Their order here is the order in which that message has to name them.
const QStringList waitingForVerification {QStringLiteral("00:11:22:00:00:01"), QStringLiteral("00:11:22:00:00:02")};

// Compared with the label's text() character by character, markup included. A change of the style,
// the colour or even the space after the opening quote in the window's code or its form has to be
// repeated here.
const QString scanningText = QStringLiteral("<span style=\" font-weight:bold; color:#0A79C9;\">Scanning</span>");
const QString stoppedText = QStringLiteral("<span style=\" font-weight:bold;\">Stopped</span>");

using Command = QPair<Controller::cmdId, QString>;

// A resource's text as the window reads it: text mode, the locale's codec.
QString resourceText(const QString &path)
{
    // The text mode turns CR LF into LF, so the result can be compared with what a text browser
    // returns. A resource that cannot be opened gives "<missing>" instead of an empty string, so a
    // comparison with an empty browser fails rather than passing by accident.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("<missing>");
    return QTextStream(&file).readAll();
}

// The colour an entry shows: "red", "black", or "" while none was set.
QString foregroundName(const QListWidgetItem *entry)
{
    // An entry that was never coloured has no brush at all, which is a different state from an
    // entry that was coloured black. The replaceEntries rows depend on this: "" proves that the
    // window left an entry alone, "black" that it updated it.
    const QVariant brush = entry->data(Qt::ForegroundRole);
    if (!brush.isValid())
        return QString();
    const QColor colour = brush.value<QBrush>().color();
    if (colour == QColor(Qt::red))
        return QStringLiteral("red");
    if (colour == QColor(Qt::black))
        return QStringLiteral("black");
    // Another colour comes back in Qt's #rrggbb form; the green of a verified entry is expected as
    // "#008000".
    return colour.name();
}

} // namespace

// Tests the main window from both of its sides. On one side a test presses buttons, keys and
// actions and reads the commands from a signal spy; on the other it emits the Controller's signals
// or calls the Controller, and reads what the form shows. Each test gets a new Controller and
// window from init, and cleanup takes them down again. Tests that need only the window cut the
// command path with detachController first. Modal dialogs block the call that opens them, so a
// ModalCloser has to exist before the click or message that brings one up.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // The form.
    void boundWidgets_data();
    void boundWidgets();
    void slotsBoundWithoutWarnings();
    void textsTranslated_data();
    void textsTranslated();
    void everyFormTextTranslated();
    void interfaceRowsReadable();
    void titleAndInitialState();

    // Commands.
    void scanShowsScanningBeforeCommand();
    void stopScanSendsCommandBeforeStopped();
    void scanWithoutInterfaceReturnsToStopped();
    void clearEmptiesList();
    void clearWithoutDevices();
    void configureDeviceKeepsScanThenWarns();
    void configureDeviceKeepsVerificationWaits();
    void closeNamesWaitingDevicesOnce();
    void entryClickSelectsDevice();
    void keyboardSelectsDevice();
    void markedEntryKeepsColourWhenSelected_data();
    void markedEntryKeepsColourWhenSelected();
    void outcomeSeenAtDefaultWidth_data();
    void outcomeSeenAtDefaultWidth();
    void clearAsksForUnappliedEdits_data();
    void clearAsksForUnappliedEdits();
    void interfaceChoiceSendsEachTime();
    void interfaceRowsShowAddressesAndLink();
    void interfaceChoiceRemembered();
    void rememberedInterfaceNotOffered_data();
    void rememberedInterfaceNotOffered();
    void activatedEntryConfiguresDevice_data();
    void activatedEntryConfiguresDevice();
    void entryCopied_data();
    void entryCopied();
    void loadDeviceProposesDeviceLogAndCancels();
    void loadDeviceSendsChosenPath();
    void findRunningOffersSubnets_data();
    void findRunningOffersSubnets();
    void findRunningRefuses_data();
    void findRunningRefuses();
    void configureAllPlannedAsksOnceThenSummarises();
    void activityLogRows();
    void exportReport_data();
    void exportReport();

    // Items.
    void appendItems();
    void replaceEntries_data();
    void replaceEntries();
    void redThenBlack();
    void scanStoppedItem();
    void scanStartedItem();
    void unknownItemIgnored();

    // Messages.
    void messageLevels_data();
    void messageLevels();
    void progressShowsOverTheWindow();
    void windowsOpenOverTheWindow_data();
    void windowsOpenOverTheWindow();
    void messagesOneAfterTheOther();
    void messageWhileABoxIsOpenWaitsForIt();

    // About and licence dialogs.
    void aboutTwiceOpensTwoDialogs();
    void userGuide_data();
    void userGuide();
    void licenceTexts_data();
    void licenceTexts();
    void okHidesDialog();
    void winPcapTextUsesLocaleCodec_data();
    void winPcapTextUsesLocaleCodec();
    void aboutTextNamesVersions();

    // Exit.
    void exitEndsProcessWithStatusZero_data();
    void exitEndsProcessWithStatusZero();

private:
    // Looks a child up by object name and type together and gives null when either does not fit.
    // The callers use the result without a check; boundWidgets is the test that reports a renamed
    // or retyped widget by its name.
    template<class T> T *widget(const char *name) const { return window->findChild<T *>(QLatin1String(name)); }
    // Commands then no longer reach the Controller; the spy still sees them.
    void detachController();
    QList<Command> commands() const;
    void addEntries(const QStringList &entries);
    QStringList listedEntries() const;
    // The activity log's rows, each "device | activity | outcome".
    QStringList activityRows() const;
    // The capture program double as WinDump.exe in the working folder, listing lo.
    void provideCaptureProgram();
    static QByteArray runExitChildProcess(QProcess &child, const QString &folder, const QString &action, bool waits);
    // Finds hidden dialogs as well as visible ones, because a dialog stays a child of the window
    // after its OK button has hidden it.
    QList<AboutDialog *> aboutDialogs() const { return window->findChildren<AboutDialog *>(); }

    // Declared first, so it is destroyed last: the folder is removed after the window and the
    // Controller that work in it are gone. The window holds on to the Controller it was built
    // with, so the Controller is declared before the window too.
    QTemporaryDir workingFolder;
    std::unique_ptr<Controller> controller;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QSignalSpy> commandSpy;
    // A test's own closer answers its dialogs first; this one only keeps a
    // dialog that no test expected from blocking the run.
    std::unique_ptr<ModalCloser> unexpectedDialogs;
};

// Runs once, before the first init. What is set here is process-wide and stays for the whole run:
// the registered resources, the interpreter program and the current folder.
void TestMainWindow::initTestCase()
{
    Q_INIT_RESOURCE(images);
    Q_INIT_RESOURCE(licences);
    Q_INIT_RESOURCE(help);
    // The capture program's listing runs through the interpreter stand-in.
    Netsh::setInterpreterProgram(QStringLiteral(MIRALTO_RUN_DIR "/cmd"));
    // The Controller finds no config.xml here, and Load Device proposes this folder.
    QVERIFY(workingFolder.isValid());
    // The relative file names in the tests, such as miralto.ini, WinDump.exe and listing.txt,
    // resolve against this folder. It has to be set before init builds the first Controller.
    QVERIFY(QDir::setCurrent(workingFolder.path()));
}

void TestMainWindow::init()
{
    // The order matters. The window needs the Controller, and the spy is connected only after the
    // window's constructor has sent its CMD_LIST_INTERFACES, so commands() starts empty and a test
    // can compare the whole list of what it caused.
    controller = std::make_unique<Controller>();
    window = std::make_unique<MainWindow>(controller.get());
    commandSpy = std::make_unique<QSignalSpy>(window.get(), &MainWindow::sigMainWindowCmd);
    unexpectedDialogs = std::make_unique<ModalCloser>(ModalCloser::Inspector(), 1000);
}

void TestMainWindow::cleanup()
{
    // Each test starts without a remembered interface.
    QFile::remove(QStringLiteral("miralto.ini"));
    // Removal may fail because the test made no such file, so the result is not looked at. Other
    // files, such as plan.csv, listing.txt and the device records, stay in the working folder for
    // the tests that follow; a test that depends on their absence needs a folder of its own, as
    // findRunningOffersSubnets has.
    QFile::remove(QStringLiteral("WinDump.exe"));
    // Fails a test that opened a dialog it did not prepare for. Without this check the fallback
    // closer would close the dialog and the test could pass with a message nobody noticed.
    QCOMPARE(unexpectedDialogs->closedCount(), 0);
    unexpectedDialogs.reset();
    commandSpy.reset();
    // The window goes before the Controller it was built on, and the spy before the window it
    // watches.
    window.reset();
    controller.reset();
}

void TestMainWindow::detachController()
{
    // The null method removes whatever connections run from this signal to the Controller.
    // disconnect returns false if there was none, which fails the test instead of letting it go on
    // with a wrong idea of the wiring. The other direction stays connected, so the Controller's
    // signals still reach the window. Calls that the window makes on the Controller directly are
    // not cut either.
    QVERIFY(QObject::disconnect(window.get(), &MainWindow::sigMainWindowCmd, controller.get(), nullptr));
}

QList<Command> TestMainWindow::commands() const
{
    // The spy keeps each emission as a list of variants: the command at index 0 and its text at
    // index 1. The result is a copy in the order of sending, so it does not change when more
    // commands follow or when the spy is cleared.
    QList<Command> sent;
    for (const QList<QVariant> &arguments : qAsConst(*commandSpy))
        sent << Command(arguments.at(0).value<Controller::cmdId>(), arguments.at(1).toString());
    return sent;
}

QStringList TestMainWindow::listedEntries() const
{
    QStringList texts;
    const auto *list = widget<QListWidget>("listWidget_ScanResults");
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

QStringList TestMainWindow::activityRows() const
{
    // Column 0 holds the time, which differs from run to run, and is left out. A row without an
    // outcome ends in the separator, for example "00:11:22:00:00:01 | Configure all planned:
    // device 1 of 2 | ", and a test that looks for such a row has to include those trailing
    // characters.
    QStringList rows;
    const auto *log = widget<ActivityLog>("activityLog");
    for (int index = 0; index < log->topLevelItemCount(); ++index) {
        const QTreeWidgetItem *row = log->topLevelItem(index);
        rows << row->text(1) + " | " + row->text(2) + " | " + row->text(3);
    }
    return rows;
}

void TestMainWindow::provideCaptureProgram()
{
    // QFile::link fails when the name is taken already, so a link left behind is removed first.
    // Because the names are relative, this has to run while the current folder is the one the
    // Controller under test works in.
    QFile::remove(QStringLiteral("WinDump.exe"));
    QVERIFY(QFile::link(QStringLiteral(CAPTURE_DOUBLE), QStringLiteral("WinDump.exe")));
    QVERIFY(writeFile(QStringLiteral("listing.txt"), "1.lo (Loopback)\n"));
}

void TestMainWindow::addEntries(const QStringList &entries)
{
    // Emits the signal in the Controller's place, so the window lists the entries while the
    // Controller has no such devices. A test that needs the device known on both sides uses
    // Controller::listDevice instead.
    for (const QString &entry : entries)
        emit controller->sigControllerNewItem(Controller::ITEM_NEW_DEVICE, entry);
}

void TestMainWindow::boundWidgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");

    // clang-format off
    QTest::newRow("interface choice") << "comboBox_NetInterfaceSelector" << "QComboBox";
    QTest::newRow("SCAN")             << "pushButton_Scan"               << "QPushButton";
    QTest::newRow("STOP SCAN")        << "pushButton_StopScan"           << "QPushButton";
    QTest::newRow("CLEAR")            << "pushButton_Clear"              << "QPushButton";
    QTest::newRow("CONFIGURE DEVICE") << "pushButton_ConfigDevice"       << "QPushButton";
    QTest::newRow("EXIT")             << "pushButton_Exit"               << "QPushButton";
    QTest::newRow("device list")      << "listWidget_ScanResults"        << "QListWidget";
    QTest::newRow("progress bar")     << "progressBar_capturing"         << "QProgressBar";
    QTest::newRow("scan state")       << "label_capturing"               << "QLabel";
    QTest::newRow("Load Device")      << "actionLoadSensor"              << "QAction";
    QTest::newRow("Find running")     << "actionFindRunning"             << "QAction";
    QTest::newRow("Load Plan")        << "actionLoadPlan"                << "QAction";
    QTest::newRow("Configure all")    << "actionConfigurePlanned"        << "QAction";
    QTest::newRow("Export Report")    << "actionExportReport"            << "QAction";
    QTest::newRow("Exit")             << "actionExit"                    << "QAction";
    QTest::newRow("About")            << "actionAbout"                   << "QAction";
    QTest::newRow("User Guide")       << "actionUserGuide"               << "QAction";
    QTest::newRow("About Qt")         << "actionLicenseQt"               << "QAction";
    QTest::newRow("About WinDump")    << "actionLicenseWinDump"          << "QAction";
    QTest::newRow("About WinPcap")    << "actionLicenseWinPcap"          << "QAction";
    QTest::newRow("Copy MAC and IP")  << "actionCopyDevice"              << "QAction";
    // clang-format on
}

// Every widget and action that the window's code and its slots reach by name
// exists once, with the type the code expects.
void TestMainWindow::boundWidgets()
{
    QFETCH(QString, name);
    QFETCH(QString, className);

    // Searches by name among all QObjects, not by type, so a widget that exists under the right
    // name but with another class is reported as such. findChild would give just the first of two
    // objects with one name, which is why the count is checked as well.
    const QList<QObject *> found = window->findChildren<QObject *>(name);
    QCOMPARE(found.size(), 1);
    // className gives the exact class, so a subclass of the expected type fails too. Promoting a
    // widget in the form means changing its row in the table.
    QCOMPARE(QString::fromLatin1(found.constFirst()->metaObject()->className()), className);
}

void TestMainWindow::textsTranslated_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("german");

    // clang-format off
    QTest::newRow("interface prompt") << "label_NetInterfaceSelector" << "Bitte eine Netzwerkschnittstelle auswählen";
    QTest::newRow("SCAN")             << "pushButton_Scan"            << "SUCHEN";
    QTest::newRow("scan state")       << "label_capturing"            << "<html><head/><body><p><span style=\" font-weight:bold;\">Angehalten</span></p></body></html>";
    QTest::newRow("File")             << "menuFile"                   << "&Datei";
    QTest::newRow("Load Device")      << "actionLoadSensor"           << "&Gerät laden";
    // clang-format on
}

// A window built with the German translation shows its form in German: one
// text of each kind (label, button, rich text, menu, action).
void TestMainWindow::textsTranslated()
{
    QFETCH(QString, name);
    QFETCH(QString, german);

    // Installed before the window is built, since the form takes its texts while it is set up. It
    // is also declared before the window, so it stays in place until that window is gone.
    const ScopedGermanTranslation translation(QStringLiteral(MIRALTO_RUN_DIR "/translations"));
    QVERIFY(translation.isInstalled());
    MainWindow germanWindow(controller.get());
    const QObject *object = germanWindow.findChild<QObject *>(name);
    QVERIFY(object);
    QCOMPARE(shownText(object), german);
}

// Every text the window shows has its German in the staged translation, so
// that a text changed in the form without its translation is caught.
void TestMainWindow::everyFormTextTranslated()
{
    // Loaded but not installed: the check asks this translator for each text, while the window
    // under test keeps showing the source texts that serve as the keys.
    QTranslator german;
    QVERIFY(german.load(QStringLiteral("de"), QStringLiteral(MIRALTO_RUN_DIR "/translations")));
    const QStringList untranslated = untranslatedTexts(window.get(), {"MainWindow"}, german);
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join('\n')));
}

// connectSlotsByName warns about every on_<name>_<signal> slot it cannot
// bind; building the form must give no such warning.
void TestMainWindow::slotsBoundWithoutWarnings()
{
    // The window from init was bound before a test could listen, so another one is built inside
    // the function whose warnings are collected. It lives just for that call.
    const QStringList warnings = slotBindingWarnings([this] { MainWindow another(controller.get()); });
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
}

// The drop-down's rows stay readable on the window's grey: dark text, and the
// highlighted row inverted.
void TestMainWindow::interfaceRowsReadable()
{
    // The whole style sheet is compared as one string, line break and spaces included. An edit of
    // the form's style needs the same edit here, even if it changes nothing on the screen.
    QCOMPARE(widget<QComboBox>("comboBox_NetInterfaceSelector")->styleSheet(),
             QStringLiteral("QComboBox { background-color: rgb(255, 255, 255); color: black; }\nQComboBox "
                            "QAbstractItemView { background-color: rgb(255, 255, 255); color: black; "
                            "selection-background-color: #0a79c9; selection-color: white; }"));
}

void TestMainWindow::titleAndInitialState()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("Miralto"));

    // Filled from the Controller's answer to the constructor's CMD_LIST_INTERFACES.
    auto *combo = widget<QComboBox>("comboBox_NetInterfaceSelector");
    // The expected list comes from a NetConfig of its own, asked on the same PC, so the test fits
    // whatever interfaces the machine has. Order counts as well as content.
    QStringList listed;
    for (int i = 0; i < combo->count(); ++i)
        listed << combo->itemText(i);
    // QComboBox makes the first entry current by itself when an empty box is filled, as
    // interfaceChoiceSendsEachTime shows with index 0. The -1 expected next therefore has to be
    // restored after filling; without that the first interface would look chosen though no command
    // had named it.
    QCOMPARE(listed, NetConfig().getInterfaceList());
    // Nothing looks chosen before the technician chooses.
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(combo->currentText(), QString());

    QCOMPARE(widget<QListWidget>("listWidget_ScanResults")->count(), 0);
    QCOMPARE(widget<QProgressBar>("progressBar_capturing")->maximum(), 10);
}

void TestMainWindow::scanShowsScanningBeforeCommand()
{
    // Without the Controller nothing answers the command. Attached, it would refuse a scan without
    // an interface and send ITEM_SCAN_STOPPED, and the label would be back at "Stopped" before the
    // test looks.
    detachController();
    auto *capturing = widget<QLabel>("label_capturing");
    auto *progressBar = widget<QProgressBar>("progressBar_capturing");
    QString labelAtCommand;
    int valueAtCommand = -1;
    // Takes a picture of the form at the moment the command goes out. Looking after the click
    // alone could not tell whether the form was changed before or after the signal. The order
    // matters because the Controller may answer within the emission, and a form changed afterwards
    // would overwrite that answer.
    connect(window.get(), &MainWindow::sigMainWindowCmd, this, [&] {
        labelAtCommand = capturing->text();
        valueAtCommand = progressBar->value();
    });

    widget<QPushButton>("pushButton_Scan")->click();

    QCOMPARE(commands(), QList<Command> {Command(Controller::CMD_START_SCAN, QString())});
    // QCOMPARE treats a null and an empty QString as equal, so the comparison above accepts
    // either. This line adds that the argument sent is an empty string and not a null one.
    QVERIFY(!commands().constFirst().second.isNull());
    QCOMPARE(labelAtCommand, scanningText);
    QCOMPARE(valueAtCommand, 10);
    QCOMPARE(capturing->text(), scanningText);
    // A full bar: the busy animation (a range of 0 to 0) would wake the window
    // some 200 times a second while the scan runs.
    QCOMPARE(progressBar->minimum(), 0);
    QCOMPARE(progressBar->maximum(), 10);
    QCOMPARE(progressBar->value(), 10);
}

// Stopping goes the other way round from starting: the command leaves while the label still says
// "Scanning", and the form changes once the signal has returned. The first click is needed to
// bring the form into the scanning state; its command stays in the spy, so the test compares the
// last one.
void TestMainWindow::stopScanSendsCommandBeforeStopped()
{
    detachController();
    widget<QPushButton>("pushButton_Scan")->click();
    auto *capturing = widget<QLabel>("label_capturing");
    QString labelAtCommand;
    connect(window.get(), &MainWindow::sigMainWindowCmd, this, [&] { labelAtCommand = capturing->text(); });

    widget<QPushButton>("pushButton_StopScan")->click();

    QCOMPARE(commands().constLast(), Command(Controller::CMD_STOP_SCAN, QString()));
    QCOMPARE(labelAtCommand, scanningText);
    QCOMPARE(capturing->text(), stoppedText);
    QCOMPARE(widget<QProgressBar>("progressBar_capturing")->maximum(), 10);
    QCOMPARE(widget<QProgressBar>("progressBar_capturing")->value(), 0);
}

void TestMainWindow::scanWithoutInterfaceReturnsToStopped()
{
    // Here the Controller stays attached and refuses the scan. The click returns after the warning
    // has been closed, so the label is also read from inside the closer, while the warning is
    // still open, to show that the technician does not see "Scanning" behind it.
    auto *capturing = widget<QLabel>("label_capturing");
    QString labelAtWarning;
    ModalCloser closer([&](QWidget *) { labelAtWarning = capturing->text(); });

    widget<QPushButton>("pushButton_Scan")->click();

    QCOMPARE(closer.texts(), QStringList {"WARNING: Please select one interface"});
    // ITEM_SCAN_STOPPED arrived before the warning.
    QCOMPARE(labelAtWarning, stoppedText);
    QCOMPARE(capturing->text(), stoppedText);
    QCOMPARE(widget<QProgressBar>("progressBar_capturing")->maximum(), 10);
}

void TestMainWindow::clearEmptiesList()
{
    detachController();
    addEntries({"0 - MAC 00:11:22:00:00:01 - IP 192.168.0.10", "1 - MAC 00:11:22:00:00:02 - IP 192.168.0.11"});

    // With the Controller detached nobody answers the command, so an empty list here shows that
    // the window empties it by itself and does not wait for an item from the Controller.
    widget<QPushButton>("pushButton_Clear")->click();

    QCOMPARE(commands(), QList<Command> {Command(Controller::CMD_CLEAR_DEVICES, QString())});
    QCOMPARE(widget<QListWidget>("listWidget_ScanResults")->count(), 0);
}

// The opposite case to clearEmptiesList: the Controller receives the command with no device of its
// own. The list still empties and no message appears, so clearing an empty device store counts as
// nothing to report.
void TestMainWindow::clearWithoutDevices()
{
    // The window's list holds entries the Controller does not know of.
    addEntries({"0 - MAC 00:11:22:00:00:01 - IP 192.168.0.10"});
    ModalCloser closer;

    widget<QPushButton>("pushButton_Clear")->click();

    QCOMPARE(widget<QListWidget>("listWidget_ScanResults")->count(), 0);
    QCOMPARE(closer.closedCount(), 0);
}

// CONFIGURE DEVICE sends no STOP SCAN: the Controller pauses a running scan
// for the device's read itself.
void TestMainWindow::configureDeviceKeepsScanThenWarns()
{
    auto *capturing = widget<QLabel>("label_capturing");
    // Sets the text by hand, so the form looks like a running scan although none was started. A
    // slot that went through STOP SCAN on its way would put "Stopped" here, and the last
    // comparison would catch it.
    capturing->setText(scanningText);
    ModalCloser closer;

    widget<QPushButton>("pushButton_ConfigDevice")->click();

    QCOMPARE(closer.texts(), QStringList {"WARNING: Please select one device"});
    // No command is seen, yet the Controller's warning arrives: CONFIGURE DEVICE calls the
    // Controller directly and does not use sigMainWindowCmd. activatedEntryConfiguresDevice relies
    // on this when it expects the same warning with the signal disconnected.
    QCOMPARE(commands(), QList<Command> {});
    QCOMPARE(capturing->text(), scanningText);
}

// A cabinet: one device waits for its reboot while the technician opens
// another. The scan is paused for the read only and shown running again
// after it; the wait goes on, and STOP SCAN names the device in one message.
void TestMainWindow::configureDeviceKeepsVerificationWaits()
{
    // The capture program and its empty script have to lie in the folder before the Controller
    // starts, and an interface has to be chosen before the scan. The empty script keeps the double
    // silent, so no announcement can end the wait that the test observes.
    provideCaptureProgram();
    QVERIFY(writeFile(QStringLiteral("script.txt"), QByteArray()));
    controller->start();
    QVERIFY(controller->chooseInterface(QStringLiteral("lo")));
    // Created before SCAN because the start of a scan opens a message box of its own, which would
    // hold up the click.
    ModalCloser closer;
    widget<QPushButton>("pushButton_Scan")->click();
    const QString waiting = QStringLiteral("00:11:22:00:00:03");
    // Two entries at one address: the first one's read is refused at once.
    QVERIFY(controller->listDevice(QStringLiteral("00:11:22:00:00:01"), QStringLiteral("192.168.0.10")));
    QVERIFY(controller->listDevice(QStringLiteral("00:11:22:00:00:02"), QStringLiteral("192.168.0.10")));
    QVERIFY(controller->listDevice(waiting, QStringLiteral("192.168.0.11")));
    // Puts the third device into the waiting state without writing anything to it. Its entry gets
    // the mark " - waiting for reboot", which must still be there after the other device has been
    // opened.
    controller->expectVerification(waiting, "10.1.2.3", "255.255.255.0", "10.1.2.1");
    auto *list = widget<QListWidget>("listWidget_ScanResults");
    // Selecting the row sends CMD_SELECT_DEVICE, which the attached Controller takes as its
    // selected device. The spy is cleared after it, so an empty command list later means that
    // opening the device sent nothing, a STOP SCAN above all.
    list->setCurrentRow(0);
    commandSpy->clear();
    // The closer has collected the start message by now. Remembering the count lets the test cut
    // out the part that belongs to each click: mid(toldBefore) for CONFIGURE DEVICE, and from
    // there on by told.size() for STOP SCAN.
    const int toldBefore = closer.texts().size();

    widget<QPushButton>("pushButton_ConfigDevice")->click();

    const QStringList told = closer.texts().mid(toldBefore);
    // The refused read may tell something of its own, so the messages are not compared as a whole.
    // What must not appear among them is the verification message, which would mean that the scan
    // had been stopped and the wait given up.
    for (const QString &text : told)
        QVERIFY2(!text.contains(QLatin1String("not verified")), qPrintable(text));
    QCOMPARE(commands(), QList<Command> {});
    QCOMPARE(widget<QLabel>("label_capturing")->text(), scanningText);
    QCOMPARE(list->item(2)->text(), "2 - MAC " + waiting + " - IP 192.168.0.11 - waiting for reboot");

    widget<QPushButton>("pushButton_StopScan")->click();
    // Comparing the rest of the list with a single text checks two things at once: the wait was
    // still alive until STOP SCAN, and its end was told one time.
    QCOMPARE(closer.texts().mid(toldBefore + told.size()),
             QStringList {"INFO: The new parameters of " + waiting +
                          " are not verified: the scan was stopped before the device announced itself after its "
                          "reboot."});
}

// The title bar's close stops the scan as EXIT does: one message names every
// device still waiting for its verification.
void TestMainWindow::closeNamesWaitingDevicesOnce()
{
    provideCaptureProgram();
    QVERIFY(writeFile(QStringLiteral("script.txt"), QByteArray()));
    controller->start();
    QVERIFY(controller->chooseInterface(QStringLiteral("lo")));
    ModalCloser closer;
    // The window is shown so that close() takes the path of a real title bar close, with the
    // window visible and its close event handled.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    widget<QPushButton>("pushButton_Scan")->click();
    const QString first = QStringLiteral("00:11:22:00:00:01");
    const QString second = QStringLiteral("00:11:22:00:00:02");
    QVERIFY(controller->listDevice(first, QStringLiteral("192.168.0.10")));
    QVERIFY(controller->listDevice(second, QStringLiteral("192.168.0.11")));
    controller->expectVerification(first, "10.1.2.3", "255.255.255.0", "10.1.2.1");
    controller->expectVerification(second, "10.1.2.4", "255.255.255.0", "10.1.2.1");
    const int toldBefore = closer.texts().size();

    // close() returns true when the window accepts its close event. The message is shown on the
    // way, before the call returns, so it can be read straight after.
    QVERIFY(window->close());

    // Both devices stand in one text, joined by a comma in the order in which they were listed.
    // Two boxes with one device each would make the list longer and fail.
    QCOMPARE(closer.texts().mid(toldBefore),
             QStringList {"INFO: The new parameters of " + first + ", " + second +
                          " are not verified: the scan was stopped before the device announced itself after its "
                          "reboot."});
}

void TestMainWindow::entryClickSelectsDevice()
{
    // Detached, because the subject is which commands a click causes and not what the Controller
    // makes of the selection. The window must be exposed before the click, since the entry's
    // rectangle depends on a layout that has been carried out.
    detachController();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    addEntries({"0 - MAC 00:11:22:00:00:01 - IP 192.168.0.10", "1 - MAC 00:11:22:00:00:02 - IP 192.168.0.11"});
    auto *list = widget<QListWidget>("listWidget_ScanResults");

    const QRect second = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());

    // The click makes the entry current, and is a click on it.
    const Command selectSecond(Controller::CMD_SELECT_DEVICE, "1 - MAC 00:11:22:00:00:02 - IP 192.168.0.11");
    QCOMPARE(commands(), (QList<Command> {selectSecond, selectSecond}));
}

// The arrow keys move the selection as much as the mouse does.
void TestMainWindow::keyboardSelectsDevice()
{
    detachController();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    addEntries({"0 - MAC 00:11:22:00:00:01 - IP 192.168.0.10", "1 - MAC 00:11:22:00:00:02 - IP 192.168.0.11"});
    auto *list = widget<QListWidget>("listWidget_ScanResults");
    list->setFocus();
    // Making the first row current sends a selection itself, so the spy is cleared afterwards.
    // From then on Down leads to entry 1 and Up back to entry 0, and each key press accounts for
    // exactly one command.
    list->setCurrentRow(0);
    commandSpy->clear();

    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(commands(),
             (QList<Command> {Command(Controller::CMD_SELECT_DEVICE, "1 - MAC 00:11:22:00:00:02 - IP 192.168.0.11"),
                              Command(Controller::CMD_SELECT_DEVICE, "0 - MAC 00:11:22:00:00:01 - IP 192.168.0.10")}));
}

// A marked entry keeps its colour while it is selected, on a light highlight:
// changed and mismatched red, verified green.
void TestMainWindow::markedEntryKeepsColourWhenSelected_data()
{
    QTest::addColumn<Controller::itemId>("item");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<bool>("green");

    // The mark is appended to the entry's text, while the item id alone decides the colour. The
    // last column says which of the two pixel counts must be high and which must be zero.
    QTest::newRow("changed") << Controller::ITEM_CHANGED_DEVICE << " - scan required" << false;
    QTest::newRow("mismatched") << Controller::ITEM_MISMATCHED_DEVICE
                                << " - mismatch: the device reports 192.168.0.10 255.255.255.0 192.168.0.2" << false;
    QTest::newRow("verified") << Controller::ITEM_VERIFIED_DEVICE << " - verified" << true;
}

void TestMainWindow::markedEntryKeepsColourWhenSelected()
{
    QFETCH(Controller::itemId, item);
    QFETCH(QString, mark);
    QFETCH(bool, green);

    detachController();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    addEntries({"0 - MAC 00:11:22:00:00:01 - IP 192.168.0.10"});
    // The text starts with the same number 0 as the entry added before, so the window replaces
    // that entry instead of adding one. Row 0 is then selected, and the colour is measured on the
    // highlight and not on the plain background.
    emit controller->sigControllerNewItem(item, "0 - MAC 00:11:22:00:00:01 - IP 192.168.0.10" + mark);
    auto *list = widget<QListWidget>("listWidget_ScanResults");
    list->setCurrentRow(0);
    // The text beside the outcome's icon, which has colours of its own.
    const int iconRoom = list->style()->pixelMetric(QStyle::PM_ListViewIconSize, nullptr, list) + 8;
    const QImage shot =
            list->viewport()->grab(list->visualItemRect(list->item(0)).adjusted(iconRoom, 0, 0, 0)).toImage();
    int red = 0;
    int greenPixels = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            // Counts pixels by thresholds that leave the smoothed edges of the letters out. Pure
            // red (255, 0, 0) passes the first test; the green #008000, which is (0, 128, 0),
            // passes the second. A light highlight or background has high values in all three
            // channels and passes neither.
            red += pixel.red() > 150 && pixel.green() < 100 && pixel.blue() < 100;
            greenPixels += pixel.green() > 100 && pixel.red() < 80 && pixel.blue() < 80;
        }
    }
    // More than 20 strong pixels prove that the text is drawn in its own colour and not in the
    // style's text colour for a selection. The other colour must be absent altogether, which is
    // why the icon's area was cut off before grabbing.
    QVERIFY2((green ? greenPixels : red) > 20,
             qPrintable(QStringLiteral("red %1, green %2").arg(red).arg(greenPixels)));
    QCOMPARE(green ? red : greenPixels, 0);
}

// At the window's default width a long entry loses its middle, never its
// outcome at the end; an icon tells the outcome by its shape and the tooltip
// holds the whole entry.
void TestMainWindow::outcomeSeenAtDefaultWidth_data()
{
    QTest::addColumn<Controller::itemId>("item");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("icon");

    // The icon is kept as an int so that -1 can stand for no icon, as in the row for a shared
    // address. The outcome texts differ in length on purpose: a long mismatch text has to survive
    // at its end just like a short "verified".
    QTest::newRow("verified") << Controller::ITEM_VERIFIED_DEVICE << " - verified" << int(QStyle::SP_DialogApplyButton);
    QTest::newRow("mismatch") << Controller::ITEM_MISMATCHED_DEVICE
                              << " - mismatch: the device reports 192.168.100.201 255.255.255.0 192.168.100.1"
                              << int(QStyle::SP_MessageBoxCritical);
    QTest::newRow("not verified") << Controller::ITEM_MISMATCHED_DEVICE << " - not verified: No answer from the device"
                                  << int(QStyle::SP_MessageBoxCritical);
    QTest::newRow("waiting") << Controller::ITEM_CHANGED_DEVICE << " - waiting for reboot"
                             << int(QStyle::SP_MessageBoxWarning);
    QTest::newRow("shared address") << Controller::ITEM_UPDATED_DEVICE << " - address also used by entry 0" << -1;
}

void TestMainWindow::outcomeSeenAtDefaultWidth()
{
    QFETCH(Controller::itemId, item);
    QFETCH(QString, outcome);
    QFETCH(int, icon);

    detachController();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QString entry =
            "1 - MAC 00:11:22:00:00:02 - IP 192.168.100.200 - plan: cabinet 4 drive 12 -> 192.168.100.201";
    addEntries({"0 - MAC 00:11:22:00:00:01 - IP 192.168.100.200", entry});
    // Sent after two plain entries, with the number 1 in front, so it replaces the second row. The
    // entry is long enough that the default width cannot hold it, and the test checks that further
    // down.
    emit controller->sigControllerNewItem(item, entry + outcome);
    auto *list = widget<QListWidget>("listWidget_ScanResults");
    const QListWidgetItem *shown = list->item(1);

    QCOMPARE(shown->text(), entry + outcome);
    QCOMPARE(shown->toolTip(), entry + outcome);
    // The text the list draws in the room the entry has beside its icon.
    // The entry lies within the list, which cannot scroll sideways; the
    // text the list draws in the entry's room beside its icon keeps the outcome.
    const QRect room = list->visualItemRect(shown);
    QVERIFY2(list->viewport()->rect().contains(room),
             qPrintable(QStringLiteral("%1 wide in %2").arg(room.width()).arg(list->viewport()->width())));
    QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    const int iconRoom = list->style()->pixelMetric(QStyle::PM_ListViewIconSize, nullptr, list) + 8;
    // Repeats the shortening with the list's own font and elide mode, for the width that remains
    // beside the icon. If the mode were changed to cut at the end, the outcome would vanish from
    // this string, and the test would notice although the item's text() is still complete.
    const QString drawn = list->fontMetrics().elidedText(shown->text(), list->textElideMode(), room.width() - iconRoom);
    // Guards the test itself: had the whole entry fitted, the two checks below would pass without
    // showing anything about shortening.
    QVERIFY2(drawn != shown->text(), qPrintable(drawn));
    // Compares the last ten characters, so a long outcome may lose its own beginning. For " -
    // verified", which has eleven characters, this is "- verified".
    QVERIFY2(drawn.endsWith(outcome.right(10)), qPrintable(drawn));
    QVERIFY2(drawn.startsWith(QLatin1String("1 - MAC")), qPrintable(drawn));
    if (icon < 0) {
        QVERIFY(shown->icon().isNull());
    } else {
        // Icons have no comparison of their own, so both are rendered at 16 pixels and compared as
        // images. The expected one comes from the same style as the window, which keeps the test
        // independent of the platform's icon theme.
        const QImage expected = window->style()->standardIcon(QStyle::StandardPixmap(icon)).pixmap(16).toImage();
        QVERIFY(!shown->icon().isNull());
        QCOMPARE(shown->icon().pixmap(16).toImage(), expected);
    }
}

// CLEAR closes device windows; one with unapplied edits only when the technician agrees.
void TestMainWindow::clearAsksForUnappliedEdits_data()
{
    QTest::addColumn<bool>("agreed");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestMainWindow::clearAsksForUnappliedEdits()
{
    QFETCH(bool, agreed);
    detachController();
    // The device is made by the test and never given to the Controller, so the question that
    // follows has to come from the open device window itself and not from the Controller's list.
    Sensor device(QStringLiteral("00:11:22:00:00:01"), nullptr);
    QVERIFY(device.setIpParameters("192.168.0.10", "255.255.255.0", "0.0.0.0"));
    device.showOver(nullptr);
    auto *gateway = SensorWindow::of(&device)->findChild<QLineEdit *>(QStringLiteral("lineEdit_gw"));
    // Typed key by key as a technician would, and not applied, which leaves the window with a
    // pending change when CLEAR is pressed.
    QTest::keyClicks(gateway, "192.168.0.1");
    // Answers the question with the button of the row under test. The question must appear in both
    // cases; what depends on the answer is whether the command is sent.
    ModalCloser closer([agreed](QWidget *dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            box->button(agreed ? QMessageBox::Yes : QMessageBox::No)->click();
    });

    widget<QPushButton>("pushButton_Clear")->click();
    QCOMPARE(closer.texts(),
             QStringList {"The device window of 00:11:22:00:00:01 holds changes that were not applied. Clear the "
                          "list and close the window anyway?"});
    // A refusal has to stop the whole action: with "No" not even the command may leave, or the
    // Controller would drop its devices while the technician believes they were kept.
    QCOMPARE(commands(),
             agreed ? QList<Command> {Command(Controller::CMD_CLEAR_DEVICES, QString())} : QList<Command>());
}

void TestMainWindow::interfaceChoiceSendsEachTime()
{
    detachController();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *combo = widget<QComboBox>("comboBox_NetInterfaceSelector");
    // The box is refilled with two known names, since the PC's own interfaces vary. Filling an
    // empty box makes its first entry current, hence index 0, and the step down later leads to
    // "Ethernet 2".
    combo->clear();
    emit controller->sigControllerNewItem(Controller::ITEM_INTERFACE, QStringLiteral("Ethernet"));
    emit controller->sigControllerNewItem(Controller::ITEM_INTERFACE, QStringLiteral("Ethernet 2"));
    QCOMPARE(combo->currentIndex(), 0);

    // A programmatic change is no user choice.
    combo->setCurrentIndex(1);
    // Changing the index from code must not send a command. Otherwise filling the box or restoring
    // a remembered interface would look like a choice by the technician.
    combo->setCurrentIndex(0);
    QVERIFY(commandSpy->isEmpty());

    // The keyboard picks the next entry; the popup then confirms the one shown.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    // Confirms the entry that is current already, so the index does not change. The command is
    // expected a second time all the same; a slot tied to the change of the index would send it
    // only once, and choosing the same interface again would do nothing.
    QTest::keyClick(combo->view(), Qt::Key_Return);

    QCOMPARE(commands(),
             QList<Command>({Command(Controller::CMD_SELECT_INTERFACE, QStringLiteral("Ethernet 2")),
                             Command(Controller::CMD_SELECT_INTERFACE, QStringLiteral("Ethernet 2"))}));
}

// Each row shows the interface's IPv4 addresses and its link beside its name;
// the name alone stays the row's text, which the choice sends.
void TestMainWindow::interfaceRowsShowAddressesAndLink()
{
    auto *combo = widget<QComboBox>("comboBox_NetInterfaceSelector");
    const int lo = combo->findText(QStringLiteral("lo"));
    QVERIFY(lo >= 0);
    QCOMPARE(combo->itemData(lo, Qt::ToolTipRole).toString(), QStringLiteral("127.0.0.1/8; link up"));
    // Each tooltip has to equal the Controller's summary for the name in that row, and the name is
    // taken from the row itself. A summary attached to the wrong row is caught on a PC whose
    // interfaces differ.
    for (int row = 0; row < combo->count(); ++row)
        QCOMPARE(combo->itemData(row, Qt::ToolTipRole).toString(), controller->interfaceSummary(combo->itemText(row)));

    // An interface without an address or link says so.
    detachController();
    emit controller->sigControllerNewItem(Controller::ITEM_INTERFACE, QStringLiteral("gone0"));
    QCOMPARE(combo->itemText(combo->count() - 1), QStringLiteral("gone0"));
    QCOMPARE(combo->itemData(combo->count() - 1, Qt::ToolTipRole).toString(),
             QStringLiteral("no IPv4 address; link up"));
}

// The interface chosen in this folder is chosen again when the window next
// starts there: the box shows it and a scan runs on it without a new choice.
void TestMainWindow::interfaceChoiceRemembered()
{
    provideCaptureProgram();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *combo = widget<QComboBox>("comboBox_NetInterfaceSelector");
    // Only moves the box to the entry, which sends nothing. Opening the popup and pressing Return
    // makes it a choice by the user, and the single command expected below comes from that.
    combo->setCurrentIndex(combo->findText(QStringLiteral("lo")));
    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QCOMPARE(commands(), QList<Command> {Command(Controller::CMD_SELECT_INTERFACE, QStringLiteral("lo"))});

    // A second Controller and window in the same folder stand for the next start of the program.
    // They are built after the choice was made, so what they know of it can only come from what
    // the first pair left in the folder. The capture program is needed there as well, because this
    // Controller really starts the scan.
    Controller nextController;
    MainWindow next(&nextController);
    auto *nextCombo = next.findChild<QComboBox *>(QStringLiteral("comboBox_NetInterfaceSelector"));
    QCOMPARE(nextCombo->currentText(), QStringLiteral("lo"));
    ModalCloser closer;
    next.findChild<QPushButton *>(QStringLiteral("pushButton_Scan"))->click();
    // The start message instead of "Please select one interface" proves that the remembered name
    // reached the Controller and is not just shown in the box.
    QCOMPARE(closer.texts(), QStringList {"INFO: Scanning started, please reboot the device"});
}

void TestMainWindow::rememberedInterfaceNotOffered_data()
{
    QTest::addColumn<QByteArray>("settings");
    // An empty value writes no file at all. The last row differs from an existing interface by
    // case alone, so it fails if names are compared without regard to case.
    QTest::newRow("nothing remembered") << QByteArray();
    QTest::newRow("interface gone") << QByteArray("[General]\ninterface=gone0\n");
    QTest::newRow("another case") << QByteArray("[General]\ninterface=LO\n");
}

// Without a remembered interface that the PC still has, nothing is chosen.
void TestMainWindow::rememberedInterfaceNotOffered()
{
    QFETCH(QByteArray, settings);
    provideCaptureProgram();
    if (!settings.isEmpty())
        QVERIFY(writeFile(QStringLiteral("miralto.ini"), settings));

    // The window from init was built before the settings were written and cannot show their
    // effect, so a new pair is made that starts with the file in place.
    Controller nextController;
    MainWindow next(&nextController);
    QCOMPARE(next.findChild<QComboBox *>(QStringLiteral("comboBox_NetInterfaceSelector"))->currentIndex(), -1);
    ModalCloser closer;
    next.findChild<QPushButton *>(QStringLiteral("pushButton_Scan"))->click();
    QCOMPARE(closer.texts(), QStringList {"WARNING: Please select one interface"});
}

void TestMainWindow::activatedEntryConfiguresDevice_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("double click") << true;
    QTest::newRow("Enter") << false;
}

// A double click or Enter on an entry selects it and does what CONFIGURE
// DEVICE does: open the selected device (the Controller, detached here, knows
// of no selection and warns), without a STOP SCAN.
void TestMainWindow::activatedEntryConfiguresDevice()
{
    QFETCH(bool, doubleClick);
    detachController();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    addEntries({"0 - MAC 00:11:22:00:00:01 - IP 192.168.0.10", "1 - MAC 00:11:22:00:00:02 - IP 192.168.0.11"});
    auto *list = widget<QListWidget>("listWidget_ScanResults");
    widget<QLabel>("label_capturing")->setText(scanningText);
    ModalCloser closer;

    // Both branches end with row 1 current and activated, but they send different numbers of
    // selections on the way: the click sends one for the change of the current entry and one for
    // the click, the keyboard path one for the change. The checks below therefore look at the last
    // command and not at the whole list.
    if (doubleClick) {
        // As the platform delivers it: a click, then the double click of the second press.
        const QPoint second = list->visualItemRect(list->item(1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second);
    } else {
        list->setFocus();
        list->setCurrentRow(1);
        QTest::keyClick(list, Qt::Key_Return);
    }

    const Command selectSecond(Controller::CMD_SELECT_DEVICE, "1 - MAC 00:11:22:00:00:02 - IP 192.168.0.11");
    const QList<Command> sent = commands();
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.constLast(), selectSecond);
    // The label check below could not tell a STOP SCAN that was followed by a new start from no
    // stop at all, so the command list is searched too.
    QVERIFY(!sent.contains(Command(Controller::CMD_STOP_SCAN, QString())));
    QCOMPARE(widget<QLabel>("label_capturing")->text(), scanningText);
    QCOMPARE(closer.texts(), QStringList {"WARNING: Please select one device"});
}

void TestMainWindow::entryCopied_data()
{
    QTest::addColumn<bool>("contextMenu");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("copied");

    QTest::newRow("Ctrl+C") << false << "1 - MAC 00:11:22:00:00:02 - IP 192.168.0.11"
                            << "00:11:22:00:00:02\t192.168.0.11";
    QTest::newRow("context menu") << true << "1 - MAC 00:11:22:00:00:02 - IP 192.168.0.11"
                                  << "00:11:22:00:00:02\t192.168.0.11";
    QTest::newRow("marked entry") << false
                                  << "1 - MAC 00:11:22:00:00:02 - IP 192.168.0.11 - plan: B -> 10.1.0.6 - waiting "
                                     "for reboot"
                                  << "00:11:22:00:00:02\t192.168.0.11";
}

// An entry's MAC and address go to the clipboard, tab-separated (two cells of
// a spreadsheet), from its context menu or with Ctrl+C in the list.
void TestMainWindow::entryCopied()
{
    QFETCH(bool, contextMenu);
    QFETCH(QString, entry);
    QFETCH(QString, copied);
    detachController();
    window->show();
    window->activateWindow();
    // Exposure is not enough here: Ctrl+C is delivered to the focused widget of the active window,
    // so the test waits until this window is active.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    addEntries({"0 - MAC 00:11:22:00:00:01 - IP 192.168.0.10", entry});
    auto *list = widget<QListWidget>("listWidget_ScanResults");
    // Emptied so that the text left by the row before cannot make this one pass when nothing is
    // copied.
    QApplication::clipboard()->clear();

    if (contextMenu) {
        QStringList offered;
        // The technician's choice in the menu, once it shows.
        QTimer choice;
        choice.setSingleShot(true);
        connect(&choice, &QTimer::timeout, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction *action : menu->actions())
                offered << action->text();
            menu->actions().constFirst()->trigger();
            menu->close();
        });
        // Started before the event is sent, because the menu runs its own event loop inside
        // sendEvent. The timer fires in that loop, triggers the entry and closes the menu; only
        // then does sendEvent return and the test go on.
        choice.start(0);
        const QPoint at = list->visualItemRect(list->item(1)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        QCOMPARE(offered, QStringList {"&Copy MAC and IP"});
        // The context menu was opened over the second row while no row was current, so the copy
        // works on the entry under the pointer and makes it current.
        QCOMPARE(list->currentRow(), 1);
    } else {
        list->setFocus();
        list->setCurrentRow(1);
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    }
    QCOMPARE(QApplication::clipboard()->text(), copied);
}

void TestMainWindow::loadDeviceProposesDeviceLogAndCancels()
{
    detachController();
    QString title;
    QStringList proposed;
    QStringList filters;
    // Reads the dialog's state while it is open, since the dialog may be gone once trigger()
    // returns. A failed check in here leaves just the lambda; the test function goes on, with its
    // result already marked as failed.
    ModalCloser closer([&](QWidget *dialog) {
        auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(fileDialog);
        title = fileDialog->windowTitle();
        proposed = fileDialog->selectedFiles();
        filters = fileDialog->nameFilters();
        QCOMPARE(fileDialog->parentWidget(), window.get());
    });

    widget<QAction>("actionLoadSensor")->trigger();

    QCOMPARE(closer.closedCount(), 1);
    QCOMPARE(title, QStringLiteral("Load Device"));
    QCOMPARE(proposed, QStringList {QDir::currentPath() + QStringLiteral("/device.log")});
    QCOMPARE(filters, QStringList({"Log Files (*.log)", "All Files (*)"}));
    // The closer dismisses the dialog without accepting it, so a proposed name alone must not be
    // sent as a choice.
    QVERIFY(commandSpy->isEmpty());
}

void TestMainWindow::loadDeviceSendsChosenPath()
{
    detachController();
    const QString path = QDir::currentPath() + QStringLiteral("/001122000001.log");
    // The file is created first because a dialog for opening files refuses a name that does not
    // exist. Its content does not matter: the Controller is detached and never reads it.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    ModalCloser closer([&](QWidget *dialog) {
        auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(fileDialog);
        // Typed as a user would: selectFile() leaves a focused name field alone.
        auto *nameField = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameField);
        nameField->setText(path);
        // QDialog::accept is public and reaches the file dialog's own accept().
        static_cast<QDialog *>(fileDialog)->accept();
    });

    widget<QAction>("actionLoadSensor")->trigger();

    QCOMPARE(closer.closedCount(), 1);
    // The path goes out as the dialog returned it, absolute and with the platform-neutral
    // separators that QDir::currentPath uses.
    QCOMPARE(commands(), QList<Command> {Command(Controller::CMD_LOAD_DEVICE, path)});
}

// Find running devices offers the factory subnet, chosen, then the subnets of
// the loaded plan and of the working folder's device records, each once (a
// mask wider than /24 offers the /24 around the address); Cancel there
// searches nothing.
void TestMainWindow::findRunningOffersSubnets_data()
{
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("offered");

    QTest::newRow("nothing loaded") << QByteArray() << QStringList() << QStringList("192.168.0.0/24");
    QTest::newRow("plan and records")
            << QByteArray("MAC;IP;Mask;Gateway\n;10.1.2.40;255.255.255.0;10.1.2.1\n"
                          ";172.16.5.9;255.255.0.0;172.16.0.1\n;192.168.0.21;255.255.255.0;192.168.0.1\n"
                          ";10.1.2.41;255.255.255.0;10.1.2.1\n")
            << QStringList({"00:11:22:00:00:09 10.20.30.40 255.255.255.240 10.20.30.33 \r\n",
                            "00:11:22:00:00:0A 10.1.2.77 255.255.255.0 10.1.2.1 \r\n"})
            << QStringList({"192.168.0.0/24", "10.1.2.0/24", "172.16.5.0/24", "10.20.30.32/28"});
    QTest::newRow("a record that is none")
            << QByteArray() << QStringList("not a record at all") << QStringList("192.168.0.0/24");
}

void TestMainWindow::findRunningOffersSubnets()
{
    QFETCH(QByteArray, plan);
    QFETCH(QStringList, records);
    QFETCH(QStringList, offered);

    // A working folder of its own: no other test's records in it.
    QTemporaryDir folder;
    const QString previousFolder = QDir::currentPath();
    QVERIFY(folder.isValid() && QDir::setCurrent(folder.path()));
    // Leaves the temporary folder on every way out, also when a check returns early. It is
    // declared after the folder, so it runs before the folder is removed, and the later tests find
    // the shared working folder current again.
    const auto back = qScopeGuard([&previousFolder] { QDir::setCurrent(previousFolder); });
    QString title;
    QStringList items;
    QString chosen;
    // Collects what the input dialog offers. Loading a plan opens a message box first, for which
    // the cast gives null, so the box is just closed. Nothing is accepted here, so the input
    // dialog ends as if cancelled.
    ModalCloser closer([&](QWidget *dialog) {
        if (auto *input = qobject_cast<QInputDialog *>(dialog)) {
            title = input->windowTitle();
            items = input->comboBoxItems();
            chosen = input->textValue();
        }
    });
    if (!plan.isEmpty()) {
        QFile file(QStringLiteral("plan.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(plan) == plan.size());
        file.close();
        QVERIFY(controller->loadPlan(file.fileName()));
    }
    for (int record = 0; record < records.size(); ++record) {
        // The names come out as 001122000100.log and 001122000101.log, while the MACs inside the
        // records are different ones. The subnets are expected from the address and mask in the
        // content. Each file is closed at the end of its round, so the content is on disk before
        // the search is triggered.
        QFile file(QStringLiteral("00112200010%1.log").arg(record));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(records.at(record).toLatin1()) > 0);
    }

    widget<QAction>("actionFindRunning")->trigger();

    QCOMPARE(title, QStringLiteral("Find running devices"));
    QCOMPARE(items, offered);
    QCOMPARE(chosen, QStringLiteral("192.168.0.0/24"));
    // The box of the plan's loading, if any, then the dialog; Cancel tells nothing.
    QCOMPARE(closer.closedCount(), plan.isEmpty() ? 1 : 2);
    QCOMPARE(closer.texts().size(), plan.isEmpty() ? 0 : 1);
}

// A subnet that may not or cannot be searched is refused with the reason,
// before any interface is asked for.
void TestMainWindow::findRunningRefuses_data()
{
    QTest::addColumn<QString>("subnet");
    QTest::addColumn<QString>("reason");

    // Just the beginning of each message is compared, so the explanation behind it may be
    // reworded. The last row gives a valid subnet to get past the first two refusals and reach the
    // one for the missing interface.
    QTest::newRow("wider than /24") << "192.168.0.0/16"
                                    << "ERROR: The subnet 192.168.0.0/16 is wider than /24";
    QTest::newRow("no subnet") << "192.168.0"
                               << "ERROR: \"192.168.0\" is not a subnet";
    QTest::newRow("no interface chosen") << "192.168.0.0/24"
                                         << "ERROR: Please select one interface";
}

void TestMainWindow::findRunningRefuses()
{
    QFETCH(QString, subnet);
    QFETCH(QString, reason);

    // Types the subnet instead of picking one of the offers, so the entry field must accept free
    // text and the check of it has to happen after the dialog.
    ModalCloser closer([&](QWidget *dialog) {
        if (auto *input = qobject_cast<QInputDialog *>(dialog)) {
            input->setTextValue(subnet);
            input->accept();
        }
    });

    widget<QAction>("actionFindRunning")->trigger();

    // Two dialogs were closed, the input and the error, but texts() holds just the text of the
    // error box. The same difference appears in exportReport with its file dialog.
    QCOMPARE(closer.closedCount(), 2);
    QCOMPARE(closer.texts().size(), 1);
    QVERIFY2(closer.texts().constFirst().startsWith(reason), qPrintable(closer.texts().constFirst()));
}

// Answers a file dialog with path, a question with Yes; closes every other box.
static ModalCloser::Inspector answering(const QString &path)
{
    // Captures the path by value, since the returned function outlives the call that made it. A
    // message box without a Yes button falls through both branches and is left to the closer.
    return [path](QWidget *dialog) {
        if (auto *fileDialog = qobject_cast<QFileDialog *>(dialog)) {
            fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
            static_cast<QDialog *>(fileDialog)->accept();
        } else if (auto *box = qobject_cast<QMessageBox *>(dialog); box && box->button(QMessageBox::Yes)) {
            box->button(QMessageBox::Yes)->click();
        }
    };
}

// Two devices that announced the same address: each is refused before it is
// contacted, so the run fails for both without a packet leaving the PC. The
// run asks once, then tells once: no box waits for a click in between.
void TestMainWindow::configureAllPlannedAsksOnceThenSummarises()
{
    const QStringList macs {"00:11:22:00:00:01", "00:11:22:00:00:02"};
    for (const QString &mac : macs) {
        // A device record is named after its MAC without the colons, for example 001122000001.log.
        // Other tests leave files of that name in the shared folder, hence Truncate.
        const QString record = QDir::currentPath() + QLatin1Char('/') + QString(mac).remove(':') + ".log";
        QFile file(record);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(mac.toLatin1() + " 10.0.0.10\r\n");
        file.close();
        // Calls the Controller's handler directly, so loading goes without the file dialog and
        // leaves no command in the window's spy.
        controller->mainWindowCmdHandler(Controller::CMD_LOAD_DEVICE, record);
    }
    const QString plan = QDir::currentPath() + QStringLiteral("/plan.csv");
    QFile file(plan);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The first row names its device, the second has an empty MAC field. The Controller gives that
    // second row to the listed device that is still without one, so B ends up at entry 1 in the
    // list compared below.
    file.write("MAC;IP;Mask;Gateway;Name\n00:11:22:00:00:01;10.1.0.5;255.255.0.0;0.0.0.0;A\n"
               ";10.1.0.6;255.255.0.0;0.0.0.0;B\n");
    file.close();
    auto *configure = widget<QAction>("actionConfigurePlanned");
    // The enabled state of the action is brought up to date when the menu is about to open. The
    // test sends that signal instead of opening the menu. Without a plan there is nothing to
    // configure, so the action must be off.
    emit widget<QMenu>("menuFile")->aboutToShow();
    QVERIFY(!configure->isEnabled());

    {
        // Lives in a block of its own, so this closer is gone before the next one with another
        // answer is made; otherwise both would act on the dialogs of the run and their counts
        // would mix.
        ModalCloser closer(answering(plan));
        widget<QAction>("actionLoadPlan")->trigger();
        QCOMPARE(closer.texts(), QStringList {"INFO: Plan loaded: 2 devices"});
    }
    QVERIFY(configure->isEnabled());
    QCOMPARE(listedEntries(),
             (QStringList {"0 - MAC 00:11:22:00:00:01 - IP 10.0.0.10 - plan: A -> 10.1.0.5 - address "
                           "also used by entry 1",
                           "1 - MAC 00:11:22:00:00:02 - IP 10.0.0.10 - plan: B -> 10.1.0.6 - address "
                           "also used by entry 0"}));

    ModalCloser closer(answering(QString()));
    QStringList steps;
    // Records every change of the status bar during the run, since afterwards the bar is empty and
    // the steps can no longer be read from it.
    connect(window->statusBar(), &QStatusBar::messageChanged, this, [&](const QString &text) { steps << text; });
    configure->trigger();

    // The status bar tells which device of the run is at work, and is empty once the run ends.
    QCOMPARE(steps,
             (QStringList {"Configure all planned: device 1 of 2 (00:11:22:00:00:01)",
                           "Configure all planned: device 2 of 2 (00:11:22:00:00:02)", QString()}));
    // The activity log keeps each device's step and failure with its reason.
    const QStringList logged = activityRows();
    // The rows are sought in full, including the separator that ends a row without an outcome.
    // indexOf gives -1 for a row that is missing, which the check below catches before the
    // positions are used as a range.
    const int first = logged.indexOf("00:11:22:00:00:01 | Configure all planned: device 1 of 2 | ");
    const int second = logged.indexOf("00:11:22:00:00:02 | Configure all planned: device 2 of 2 | ");
    QVERIFY2(first >= 0 && second > first, qPrintable(logged.join('\n')));
    const QString unread = "00:11:22:00:00:01 | Write | Nothing was written, since the device's parameters could "
                           "not be read: ";
    // Searches only between the two step rows, so the failure has to be logged while its own
    // device is at work. The address conflict names the other entry: entry 0 is refused because of
    // entry 1.
    QVERIFY2(std::any_of(logged.begin() + first, logged.begin() + second,
                         [&](const QString &row) { return row.startsWith(unread) && row.contains("(entry 1)"); }),
             qPrintable(logged.join('\n')));

    const QStringList texts = closer.texts();
    QCOMPARE(texts.size(), 2);
    // The question names both devices before anything happens; the second text is the summary. A
    // third text would mean that a single failure had stopped the run to wait for a click.
    QCOMPARE(texts.at(0),
             QStringLiteral("Write the planned parameters to 2 listed devices?\n00:11:22:00:00:01, "
                            "00:11:22:00:00:02\nEach device is read first; a device that fails is left "
                            "as it is and the next one follows. Cancel ends the run."));
    QVERIFY2(texts.at(1).startsWith("WARNING: 0 of 2 planned devices took their parameters; each takes them when it "
                                    "next boots.\nAnother listed device (entry 1) announced the same address"),
             qPrintable(texts.at(1)));
    QVERIFY2(texts.at(1).endsWith("\nFile > Export Report saves what was done to each device."),
             qPrintable(texts.at(1)));
    // A device that failed gets its row in the report too, with the reason, and the second one
    // names entry 0 in its turn.
    QCOMPARE(controller->report()->rows().size(), 2);
    QVERIFY(controller->report()->rows().at(1).failure.contains("(entry 0)"));
}

// Reads, writes, checks after a reboot and messages each leave a row in the
// activity log: the time, the device, what was done and the outcome.
void TestMainWindow::activityLogRows()
{
    const QString first = QStringLiteral("00:11:22:00:00:01");
    const QString second = QStringLiteral("00:11:22:00:00:02");
    // The test speaks for the Controller here: it emits the signals and adds the report rows that
    // a real read, write and check would cause. No device is listed, so the log must take the MAC
    // from each event and not from the device list.
    emit controller->sigDeviceRead(first, true, QStringLiteral("192.168.0.10 255.255.255.0 0.0.0.0"));
    emit controller->sigDeviceRead(second, false, QStringLiteral("No answer from the device at 192.168.0.11."));
    CommissioningReport::Row written;
    written.mac = first;
    written.ipWritten = QStringLiteral("192.168.1.20");
    written.maskWritten = QStringLiteral("255.255.255.0");
    written.gatewayWritten = QStringLiteral("192.168.1.1");
    controller->report()->addRow(written);
    // A copy of the successful row with another device and a failure text. An empty failure is
    // what makes a row a success, as the two outcomes expected below show.
    CommissioningReport::Row refused = written;
    refused.mac = second;
    refused.failure = QStringLiteral("The device refused the parameters.");
    controller->report()->addRow(refused);
    emit controller->sigDeviceVerified(first, true, QString());
    emit controller->sigDeviceVerified(second, false, QStringLiteral("mismatch: the device announced 192.168.0.10"));
    {
        ModalCloser closer;
        // The device in the log row is taken from the message's own text, since a message carries
        // just a level and a string. Level 1 becomes the outcome "warning".
        window->messageFromLowerLayer(1, QStringLiteral("Device 00:11:22:00:00:03 did not answer."));
        QCOMPARE(closer.closedCount(), 1);
    }

    const QString parameters = written.ipWritten + ' ' + written.maskWritten + ' ' + written.gatewayWritten;
    QCOMPARE(activityRows(),
             (QStringList {"00:11:22:00:00:01 | Read 192.168.0.10 255.255.255.0 0.0.0.0 | done",
                           "00:11:22:00:00:02 | Read | No answer from the device at 192.168.0.11.",
                           "00:11:22:00:00:01 | Write " + parameters + " | done, taken at the next reboot",
                           "00:11:22:00:00:02 | Write " + parameters + " | The device refused the parameters.",
                           "00:11:22:00:00:01 | Check after reboot | verified",
                           "00:11:22:00:00:02 | Check after reboot | mismatch: the device announced 192.168.0.10",
                           "00:11:22:00:00:03 | Device 00:11:22:00:00:03 did not answer. | warning"}));
    const QString time = widget<ActivityLog>("activityLog")->topLevelItem(0)->text(0);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(time).hasMatch(), qPrintable(time));
    // Kept for the session: a new window (a new session) starts empty.
    QCOMPARE(MainWindow(controller.get()).findChild<ActivityLog *>(QStringLiteral("activityLog"))->topLevelItemCount(),
             0);
}

void TestMainWindow::exportReport_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("saved");

    // The second row names a folder that does not exist, which makes writing fail without any need
    // to change permissions.
    QTest::newRow("saved") << "report.csv" << true;
    QTest::newRow("folder missing") << "missing/report.csv" << false;
}

void TestMainWindow::exportReport()
{
    QFETCH(QString, name);
    QFETCH(bool, saved);
    CommissioningReport::Row row;
    row.mac = QStringLiteral("00:11:22:00:00:01");
    controller->report()->addRow(row);
    const QString path = QDir::currentPath() + QLatin1Char('/') + name;
    // Removes a report from an earlier run of this test, so a file found afterwards was written
    // now and the dialog has nothing to overwrite.
    QFile::remove(path);

    // Answers the save dialog with the path and closes the box that tells the result.
    ModalCloser closer(answering(path));
    widget<QAction>("actionExportReport")->trigger();

    const QString native = QDir::toNativeSeparators(path);
    QCOMPARE(closer.closedCount(), 2);
    QCOMPARE(closer.texts().size(), 1);
    if (saved) {
        // The name of the activity file is derived from the report's: the ending is replaced, so
        // report.csv gets report-activity.txt beside it.
        const QString activity = QDir::currentPath() + QStringLiteral("/report-activity.txt");
        QCOMPARE(closer.texts().at(0),
                 "INFO: The report was saved to " + native + ", the session's activity to " +
                         QDir::toNativeSeparators(activity) + '.');
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared as raw bytes with what the report gives, so line ends and encoding must pass
        // through the saving unchanged.
        QCOMPARE(file.readAll(), controller->report()->toCsv());
        // The session's activity beside it: the write (its empty parameters leave only the word).
        const QList<QByteArray> lines = fileContent(activity).split('\n');
        // One line that ends in a line feed splits into two parts, the line and an empty rest. Two
        // parts thus mean exactly one activity, and the empty second part checked below proves the
        // closing line feed.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\t00:11:22:00:00:"
                                                   "01\tWrite\tdone, taken at the next reboot$"))
                         .match(QString::fromUtf8(lines.at(0)))
                         .hasMatch(),
                 lines.at(0).constData());
        QCOMPARE(lines.at(1), QByteArray());
    } else {
        QVERIFY2(closer.texts().at(0).startsWith("ERROR: The report could not be written to " + native + ": "),
                 qPrintable(closer.texts().at(0)));
    }
}

void TestMainWindow::appendItems()
{
    auto *combo = widget<QComboBox>("comboBox_NetInterfaceSelector");
    const int interfaces = combo->count();
    emit controller->sigControllerNewItem(Controller::ITEM_INTERFACE, QStringLiteral("Ethernet 3"));
    QCOMPARE(combo->count(), interfaces + 1);
    QCOMPARE(combo->itemText(interfaces), QStringLiteral("Ethernet 3"));
    QVERIFY(combo->itemIcon(interfaces).isNull());
    // Nothing is stored under the default user role: the row's text is what the window sends, so
    // there is no second copy of the name that could differ from it.
    QVERIFY(!combo->itemData(interfaces).isValid());

    addEntries({"0 - MAC 00:11:22:00:00:01 - IP 192.168.0.10", "1 - MAC 00:11:22:00:00:02 - IP 192.168.0.11"});
    auto *list = widget<QListWidget>("listWidget_ScanResults");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(1)->text(), QStringLiteral("1 - MAC 00:11:22:00:00:02 - IP 192.168.0.11"));
    // Adding entries, whether interfaces or devices, selects nothing and must not send a command.
    QVERIFY(commandSpy->isEmpty());
}

void TestMainWindow::replaceEntries_data()
{
    // An update finds its entry by the number at the start of the text. The colours column lists
    // what foregroundName gives for each row afterwards: "" for an entry that was left alone,
    // "black" or a mark's colour for one that was replaced.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<Controller::itemId>("item");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("colours");

    const QString one = QStringLiteral("1 - MAC 00:11:22:00:00:01 - IP 192.168.0.10");
    const QString twelve = QStringLiteral("12 - MAC 00:11:22:00:00:0c - IP 192.168.0.22");
    // clang-format off
    QTest::newRow("12 is not 1")                    << QStringList {one, twelve}             << Controller::ITEM_UPDATED_DEVICE << "12 - MAC 00:11:22:00:00:0c - IP 10.0.0.22"                 << QStringList {one, "12 - MAC 00:11:22:00:00:0c - IP 10.0.0.22"}                   << QStringList {"", "black"};
    // The shorter number comes in while the longer one stands first in the list. A comparison by
    // prefix would take "12 - ..." for entry 1 and overwrite the wrong device.
    QTest::newRow("1 is not 12")                    << QStringList {twelve, one}             << Controller::ITEM_CHANGED_DEVICE << "1 - MAC 00:11:22:00:00:01 - IP 10.0.0.10 - scan required" << QStringList {twelve, "1 - MAC 00:11:22:00:00:01 - IP 10.0.0.10 - scan required"} << QStringList {"", "red"};
    // Every entry with the number is replaced, not just the first one found, so both rows numbered
    // 3 get the new text and colour while 4 stays as it was.
    QTest::newRow("two entries with one number")    << QStringList {"3 - A", "4 - B", "3 - C"} << Controller::ITEM_CHANGED_DEVICE << "3 - D - scan required"                                     << QStringList {"3 - D - scan required", "4 - B", "3 - D - scan required"}          << QStringList {"red", "", "red"};
    QTest::newRow("verified is green")              << QStringList {one}                     << Controller::ITEM_VERIFIED_DEVICE << one + " - verified"                                       << QStringList {one + " - verified"}                                                  << QStringList {"#008000"};
    QTest::newRow("mismatch is red")                << QStringList {one}                     << Controller::ITEM_MISMATCHED_DEVICE << one + " - mismatch: the device announced 10.0.0.1"     << QStringList {one + " - mismatch: the device announced 10.0.0.1"}                   << QStringList {"red"};
    QTest::newRow("letter-led text ignored")        << QStringList {one}                     << Controller::ITEM_UPDATED_DEVICE << "MAC 00:11:22:00:00:01 - IP 1.2.3.4"                        << QStringList {one}                                                                  << QStringList {""};
    QTest::newRow("empty text ignored")             << QStringList {one}                     << Controller::ITEM_CHANGED_DEVICE << ""                                                          << QStringList {one}                                                                  << QStringList {""};
    // An update for a number that is not listed is dropped; adding is left to ITEM_NEW_DEVICE.
    QTest::newRow("no match adds nothing")          << QStringList {one}                     << Controller::ITEM_UPDATED_DEVICE << "5 - MAC 00:11:22:00:00:05 - IP 1.2.3.4"                    << QStringList {one}                                                                  << QStringList {""};
    QTest::newRow("entry without a number skipped") << QStringList {"x - A", "2 - B"}          << Controller::ITEM_UPDATED_DEVICE << "2 - C"                                                     << QStringList {"x - A", "2 - C"}                                                     << QStringList {"", "black"};
    // clang-format on
}

void TestMainWindow::replaceEntries()
{
    QFETCH(QStringList, entries);
    QFETCH(Controller::itemId, item);
    QFETCH(QString, name);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, colours);

    // The entries go in through the same signal as the update, so each one starts without a
    // colour, and any colour found afterwards was set by the update under test.
    addEntries(entries);
    emit controller->sigControllerNewItem(item, name);

    auto *list = widget<QListWidget>("listWidget_ScanResults");
    QStringList shownTexts;
    QStringList shownColours;
    for (int row = 0; row < list->count(); ++row) {
        shownTexts << list->item(row)->text();
        shownColours << foregroundName(list->item(row));
    }
    QCOMPARE(shownTexts, texts);
    QCOMPARE(shownColours, colours);
}

void TestMainWindow::redThenBlack()
{
    addEntries({"0 - MAC 00:11:22:00:00:01 - IP 192.168.0.10"});
    // The pointer is taken before the updates and used after them. The window changes the text and
    // colour of the existing item and does not put a new one in its place, which also keeps the
    // technician's selection.
    auto *entry = widget<QListWidget>("listWidget_ScanResults")->item(0);

    emit controller->sigControllerNewItem(Controller::ITEM_CHANGED_DEVICE,
                                          "0 - MAC 00:11:22:00:00:01 - IP 10.0.0.10 - scan required");
    QCOMPARE(foregroundName(entry), QStringLiteral("red"));

    // Goes back to an explicit black instead of clearing the colour, so the entry reads as normal
    // again after its red mark.
    emit controller->sigControllerNewItem(Controller::ITEM_UPDATED_DEVICE, "0 - MAC 00:11:22:00:00:01 - IP 10.0.0.10");
    QCOMPARE(foregroundName(entry), QStringLiteral("black"));
    QCOMPARE(entry->text(), QStringLiteral("0 - MAC 00:11:22:00:00:01 - IP 10.0.0.10"));
}

void TestMainWindow::scanStoppedItem()
{
    detachController();
    widget<QPushButton>("pushButton_Scan")->click();
    commandSpy->clear();

    // The form had been brought to "Scanning" by the click, so the change back is visible. The
    // window must only show what the Controller reports; answering with a STOP SCAN of its own
    // would send the Controller a command for a scan that has ended already.
    emit controller->sigControllerNewItem(Controller::ITEM_SCAN_STOPPED, QString());

    QCOMPARE(widget<QLabel>("label_capturing")->text(), stoppedText);
    QCOMPARE(widget<QProgressBar>("progressBar_capturing")->maximum(), 10);
    QVERIFY(commandSpy->isEmpty());
}

// The Controller started the scan again itself (after a write, to see the reboot).
void TestMainWindow::scanStartedItem()
{
    detachController();
    // Puts the form into the stopped state first. The item then has to bring back the label and
    // the full bar without a CMD_START_SCAN, which would ask for a second start.
    widget<QPushButton>("pushButton_StopScan")->click();
    commandSpy->clear();

    emit controller->sigControllerNewItem(Controller::ITEM_SCAN_STARTED, QString());

    QCOMPARE(widget<QLabel>("label_capturing")->text(), scanningText);
    auto *bar = widget<QProgressBar>("progressBar_capturing");
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(commandSpy->isEmpty());
}

void TestMainWindow::unknownItemIgnored()
{
    addEntries({"0 - MAC 00:11:22:00:00:01 - IP 192.168.0.10"});
    auto *combo = widget<QComboBox>("comboBox_NetInterfaceSelector");
    const int interfaces = combo->count();
    const QString label = widget<QLabel>("label_capturing")->text();

    for (int value : {8, 99, -1})
        emit controller->sigControllerNewItem(static_cast<Controller::itemId>(value),
                                              QStringLiteral("0 - MAC 00:11:22:00:00:01 - IP 1.2.3.4"));

    QCOMPARE(combo->count(), interfaces);
    auto *list = widget<QListWidget>("listWidget_ScanResults");
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("0 - MAC 00:11:22:00:00:01 - IP 192.168.0.10"));
    QCOMPARE(widget<QLabel>("label_capturing")->text(), label);
}

void TestMainWindow::messageLevels_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("error")       << 0 << "Windump not found at C:/Miralto"            << "ERROR: Windump not found at C:/Miralto";
    QTest::newRow("warning")     << 1 << "Please select one device"                   << "WARNING: Please select one device";
    QTest::newRow("information") << 2 << "Scanning started, please reboot the device" << "INFO: Scanning started, please reboot the device";
    // clang-format on
}

void TestMainWindow::messageLevels()
{
    QFETCH(int, level);
    QFETCH(QString, text);
    QFETCH(QString, shown);

    bool ownedByWindow = false;
    bool plainDefaults = false;
    QString title;
    // Reads the box while it is open. It must have no icon and a single OK button, because the
    // level is told by the word in front of the text: 0 gives ERROR, 1 WARNING and 2 INFO.
    ModalCloser closer([&](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        ownedByWindow = box->parentWidget() == window.get();
        title = box->windowTitle();
        plainDefaults = box->icon() == QMessageBox::NoIcon && box->buttons().size() == 1 &&
                box->standardButtons() == QMessageBox::Ok;
    });

    // The way every lower module's message takes: through the Controller.
    controller->messageFromLowerLayer(level, text);

    QCOMPARE(closer.texts(), QStringList {shown});
    QVERIFY(ownedByWindow);
    QVERIFY(plainDefaults);
    // The program's name as the technician knows it, not the file's "miralto".
    QCOMPARE(title, QStringLiteral("Miralto"));
}

// A capture program that ends at once tells its error while "Scanning
// started" is still open: the error's box comes after it, not over it, so
// that the start is never read after the end.
void TestMainWindow::messageWhileABoxIsOpenWaitsForIt()
{
    // The closer gets 100 as its delay and the timer fires after 20 ms, so the error arrives while
    // the first box is still open. With the two values the other way round the messages would
    // simply follow each other and the test would show nothing.
    ModalCloser closer(ModalCloser::Inspector(), 100);
    QTimer later;
    later.setSingleShot(true);
    connect(&later, &QTimer::timeout, controller.get(),
            [this] { controller->messageFromLowerLayer(0, QStringLiteral("The capture program ended")); });
    later.start(20);

    controller->messageFromLowerLayer(2, QStringLiteral("Scanning started, please reboot the device"));

    // Waits instead of comparing at once, since the second box may open and be closed only after
    // the call for the first one has returned.
    QTRY_COMPARE(closer.texts(),
                 QStringList({"INFO: Scanning started, please reboot the device", "ERROR: The capture program ended"}));
}

// Work started without a window of its own (the Controller's changes of the
// PC's address) shows its progress over the window the technician works in.
void TestMainWindow::progressShowsOverTheWindow()
{
    // The window has to be the active one: the work below is started with a null parent, and the
    // dialog is then expected to find the window in use by itself.
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QSemaphore seen;
    QWidget *owner = nullptr;
    QString title;
    ModalCloser closer([&](QWidget *dialog) {
        if (qobject_cast<QProgressDialog *>(dialog)) {
            owner = dialog->parentWidget();
            title = dialog->windowTitle();
            seen.release();
        }
    });

    // The work waits until the closer has seen the progress dialog, for at most five seconds. Work
    // that ended sooner might be over before any dialog appeared. tryAcquire gives true once the
    // dialog was seen, and that becomes the result of the work.
    const std::optional<bool> done = waitForBackgroundWork(nullptr, QStringLiteral("Giving the PC ..."),
                                                           [&seen] { return seen.tryAcquire(1, 5000); });

    // Asks for two things: that there is a result at all, and that it is true, meaning that the
    // dialog was seen in time.
    QVERIFY(done && *done);
    QCOMPARE(owner, window.get());
    // The program's name as the technician knows it, not the file's "miralto".
    QCOMPARE(title, QStringLiteral("Miralto"));
}

void TestMainWindow::windowsOpenOverTheWindow_data()
{
    QTest::addColumn<QByteArray>("opener");

    // The value tells the test how to open the window: "message" calls the Controller, a name that
    // begins with "action" is triggered, and anything else is taken for a button.
    QTest::newRow("message box") << QByteArray("message");
    QTest::newRow("find dialog") << QByteArray("actionFindRunning");
    QTest::newRow("plan dialog") << QByteArray("actionLoadPlan");
    QTest::newRow("device window") << QByteArray("pushButton_ConfigDevice");
}

// Each window opened from the main window opens over it, not in a corner of the screen.
void TestMainWindow::windowsOpenOverTheWindow()
{
    QFETCH(QByteArray, opener);
    // Small and away from the screen's top left corner, where the desktop puts a window of its own.
    window->resize(360, 280);
    // Placed so that a window opened in a corner of the screen has its centre outside this one.
    // With a large main window almost any position would pass.
    window->move(400, 280);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QRect opened;
    // Keeps the first dialog only, since others may follow it, such as a message after the dialog
    // was cancelled.
    ModalCloser closer([&opened](QWidget *dialog) {
        if (opened.isNull())
            opened = dialog->frameGeometry();
    });

    if (opener == "message") {
        controller->messageFromLowerLayer(1, QStringLiteral("first"));
    } else if (opener.startsWith("action")) {
        widget<QAction>(opener.constData())->trigger();
    } else {
        // No interface chosen: the device is not contacted, its window opens all the same.
        QVERIFY(controller->listDevice(QStringLiteral("00:11:22:00:00:01"), QStringLiteral("192.168.0.10")));
        widget<QListWidget>("listWidget_ScanResults")->setCurrentRow(0);
        widget<QPushButton>(opener.constData())->click();
        // A message shown on the way may have been recorded by the closer. It is forgotten here,
        // because this row is about the device window, which is not modal and is therefore found
        // among the application's top-level windows.
        opened = QRect();
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *device : windows) {
            if (qobject_cast<SensorWindow *>(device) && device->isVisible())
                opened = device->frameGeometry();
        }
    }

    QVERIFY(!opened.isNull());
    // Compares centres and not whole frames, as a dialog larger than this small window still
    // counts as lying over it.
    QVERIFY2(window->frameGeometry().contains(opened.center()),
             qPrintable(QStringLiteral("opened at %1,%2").arg(opened.center().x()).arg(opened.center().y())));
}

void TestMainWindow::messagesOneAfterTheOther()
{
    QList<int> visibleBoxes;
    // Runs once for each box, while it is open, and counts the visible boxes of the window. The
    // result {1, 1} means that the first was no longer visible when the second appeared.
    ModalCloser closer([&](QWidget *) {
        int visible = 0;
        const QList<QMessageBox *> boxes = window->findChildren<QMessageBox *>();
        for (const QMessageBox *box : boxes)
            visible += box->isVisible() ? 1 : 0;
        visibleBoxes << visible;
    });

    // Each call returns after its box was closed, so two calls in a row make two separate messages
    // in the order of the calls.
    controller->messageFromLowerLayer(1, QStringLiteral("first"));
    controller->messageFromLowerLayer(2, QStringLiteral("second"));

    QCOMPARE(closer.texts(), QStringList({"WARNING: first", "INFO: second"}));
    QCOMPARE(visibleBoxes, QList<int>({1, 1}));
    // Each message had a box of its own, kept by the window.
    QCOMPARE(window->findChildren<QMessageBox *>().size(), 2);
}

void TestMainWindow::userGuide_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("English") << false << "Miralto User Guide"
                             << QStringList {"Miralto user guide", "double-click the entry",
                                             "Ctrl+C in the device list"};
    QTest::newRow("German") << true << "Miralto-Benutzerhandbuch"
                            << QStringList {"Miralto-Benutzerhandbuch", "Eintrag doppelklicken",
                                            "Strg+C in der Geräteliste"};
}

// F1 (and Help > User Guide) shows the user guide in the technician's language.
void TestMainWindow::userGuide()
{
    // The translation is made only for the German row. It is declared before the window, so it is
    // in place when the form and the guide's title are built and is removed after the window is
    // gone.
    QFETCH(bool, german);
    QFETCH(QString, title);
    QFETCH(QStringList, shown);
    std::unique_ptr<ScopedGermanTranslation> translation;
    if (german)
        translation = std::make_unique<ScopedGermanTranslation>(QStringLiteral(MIRALTO_RUN_DIR "/translations"));
    MainWindow guided(controller.get());
    guided.show();
    guided.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&guided));

    QTest::keyClick(&guided, Qt::Key_F1);

    // Searched in this window and not in the one from init: aboutDialogs() would look at the wrong
    // parent.
    const QList<AboutDialog *> dialogs = guided.findChildren<AboutDialog *>();
    QCOMPARE(dialogs.size(), 1);
    QCOMPARE(dialogs.constFirst()->windowTitle(), title);
    const QString text =
            dialogs.constFirst()->findChild<QTextBrowser *>(QStringLiteral("textBrowser_about"))->toPlainText();
    // Looks for a few phrases of the guide and not for its whole text, so the guide can grow. A
    // phrase that is reworded in one language has to be changed in that language's row.
    for (const QString &part : shown)
        QVERIFY2(text.contains(part), qPrintable(part));
}

void TestMainWindow::aboutTwiceOpensTwoDialogs()
{
    // Both calls return at once because the dialogs are not modal, and the second does not reuse
    // the first dialog. No closer is needed here.
    widget<QAction>("actionAbout")->trigger();
    widget<QAction>("actionAbout")->trigger();

    const QList<AboutDialog *> dialogs = aboutDialogs();
    QCOMPARE(dialogs.size(), 2);
    const QString expected = resourceText(QStringLiteral(":/Licences/General.txt"));
    for (AboutDialog *dialog : dialogs) {
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("About"));
        QCOMPARE(dialog->size(), QSize(400, 300));
        auto *browser = dialog->findChild<QTextBrowser *>(QStringLiteral("textBrowser_about"));
        QCOMPARE(browser->toPlainText(), expected);
        QCOMPARE(browser->styleSheet(), QStringLiteral("QTextBrowser { background-color: white;}"));
    }
    QVERIFY(dialogs.at(0) != dialogs.at(1));
    // The window stays usable: no dialog blocks it.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestMainWindow::licenceTexts_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("sample");
    // clang-format off
    QTest::newRow("About")         << "actionAbout"          << ":/Licences/General.txt" << "Doravel";
    QTest::newRow("About Qt")      << "actionLicenseQt"      << ":/Licences/Qt.txt"      << "GNU LESSER GENERAL PUBLIC LICENSE\n                       Version 2.1, February 1999";
    QTest::newRow("About WinDump") << "actionLicenseWinDump" << ":/Licences/WinDump.txt" << "Bill Fenner\t\t\t<fenner@research.att.com>";
    QTest::newRow("About WinPcap") << "actionLicenseWinPcap" << ":/Licences/WinPcap.txt" << "THIS SOFTWARE IS PROVIDED ``AS IS'' AND WITHOUT ANY EXPRESS OR";
    // clang-format on
}

// Plain text, line by line: angle brackets and tabs survive, and every line of
// the file is one paragraph of the browser.
void TestMainWindow::licenceTexts()
{
    QFETCH(QString, action);
    QFETCH(QString, resource);
    QFETCH(QString, sample);

    // The action is found by a name from the table. The temporary byte array lives until the end
    // of the whole statement, so the pointer into it is valid for the search.
    widget<QAction>(action.toLatin1().constData())->trigger();

    QCOMPARE(aboutDialogs().size(), 1);
    AboutDialog *dialog = aboutDialogs().constFirst();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("About"));
    auto *browser = dialog->findChild<QTextBrowser *>(QStringLiteral("textBrowser_about"));
    QVERIFY(browser->isReadOnly());
    const QString expected = resourceText(resource);
    // Makes sure the expected text was read in text mode; with a CR left in it the comparison with
    // the browser, which has plain line feeds, could not hold.
    QVERIFY(!expected.contains(QLatin1Char('\r')));
    QVERIFY(expected.contains(sample));
    QCOMPARE(browser->toPlainText(), expected);
    // A text with n line feeds has n + 1 paragraphs. Had the browser taken the text for HTML,
    // lines would be joined and words in angle brackets would vanish as tags.
    QCOMPARE(browser->document()->blockCount(), expected.count(QLatin1Char('\n')) + 1);
}

void TestMainWindow::okHidesDialog()
{
    widget<QAction>("actionLicenseQt")->trigger();
    QPointer<AboutDialog> dialog = aboutDialogs().constFirst();
    dialog->findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->click();
    QVERIFY(!dialog->isVisible());
    // Carries out any deletion that deleteLater has queued. The guarded pointer would turn null
    // then, so the check after it proves that OK hides the dialog and leaves it to the window as
    // its parent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog.isNull());
    QCOMPARE(dialog->parentWidget(), window.get());
}

void TestMainWindow::winPcapTextUsesLocaleCodec_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QString>("name");
    // Another codec reads the same bytes as other characters.
    // clang-format off
    QTest::newRow("UTF-8")      << QByteArray("UTF-8")      << QString::fromUtf8("Love H\u00f6rnquist-\u00c5strand");
    QTest::newRow("ISO-8859-1") << QByteArray("ISO-8859-1") << QString::fromLatin1("Love H\xc3\xb6rnquist-\xc3\x85strand");
    // clang-format on
}

void TestMainWindow::winPcapTextUsesLocaleCodec()
{
    QFETCH(QByteArray, codec);
    QFETCH(QString, name);

    QTextCodec *previous = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName(codec));
    // The file is read when the dialog opens, so the other codec is needed for this one call. It
    // is put back before the first check, because a failing check returns at once and would leave
    // the codec changed for the tests that follow.
    widget<QAction>("actionLicenseWinPcap")->trigger();
    QTextCodec::setCodecForLocale(previous);

    auto *browser = aboutDialogs().constFirst()->findChild<QTextBrowser *>(QStringLiteral("textBrowser_about"));
    QVERIFY2(browser->toPlainText().contains(name), qPrintable(name));
}

void TestMainWindow::aboutTextNamesVersions()
{
    const QString about = resourceText(QStringLiteral(":/Licences/General.txt"));
    // The version stands here as a fixed text, so a new version number in the licence text needs
    // the same change in this test. The Qt version, by contrast, comes from the headers the test
    // is built with.
    QVERIFY(about.startsWith(QStringLiteral("Miralto 1.0.0\n")));
    QVERIFY(about.contains(QStringLiteral("Built with Qt ") + QLatin1String(QT_VERSION_STR)));
    QVERIFY(about.contains(QStringLiteral("Packet capture: WinDump")));
    QVERIFY(about.contains(QStringLiteral("Doravel")));
    QVERIFY(about.contains(QStringLiteral("without warranty")));
    // The file itself keeps CR LF line ends.
    QFile raw(QStringLiteral(":/Licences/General.txt"));
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // The resource is opened without text mode here, so the CR is still in the bytes; resourceText
    // would have removed it.
    QVERIFY(raw.readAll().contains("Miralto 1.0.0\r\n"));
}

void TestMainWindow::exitEndsProcessWithStatusZero_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("waits");
    // Three ways out, each with and without waiting devices, give six rows. The name of a way is
    // the object name of a button or an action, or "close", which the child handles apart.
    const QList<QPair<const char *, QString>> ways {{"EXIT button", QStringLiteral("pushButton_Exit")},
                                                    {"File > Exit", QStringLiteral("actionExit")},
                                                    {"title bar close", QStringLiteral("close")}};
    for (const auto &[way, action] : ways) {
        QTest::newRow(way) << action << false;
        QTest::addRow("%s, devices waiting for verification", way) << action << true;
    }
}

// Every way out names the devices still waiting for their verification in
// one message, not one per device.
void TestMainWindow::exitEndsProcessWithStatusZero()
{
    QFETCH(QString, action);
    QFETCH(bool, waits);

    // The child gets an empty folder of its own, so it finds no remembered interface or lock there
    // and leaves nothing in the folder of the other tests.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcess child;
    const QByteArray output = runExitChildProcess(child, folder.path(), action, waits);
    // Tells a failure of the child's preparation from a failure of the exit itself: without this
    // line the child never came to the exit action, and its output or exit code says how far it
    // got.
    QVERIFY2(output.contains("exit child ready"), output.constData());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit, output.constData());
    // Zero must come from the exit action. The child returns 3 when the action gave control back,
    // 4 when the folder's lock was refused, and 5 to 7 when the scan or the devices could not be
    // set up.
    QVERIFY2(child.exitCode() == 0, output.constData());
    // Every way out gives the working folder free for the next Miralto.
    QVERIFY2(!QFile::exists(folder.filePath(QStringLiteral("miralto.lock"))), output.constData());
    // What was told on the way out, after the scan's start.
    QList<QByteArray> told;
    // Cuts off what came before the child was ready. With waiting devices the scan's start has
    // told its own message by then, which is no part of leaving.
    const QByteArray leaving = output.mid(output.indexOf("exit child ready"));
    for (const QByteArray &line : leaving.split('\n')) {
        // "told: " has six characters, and what follows is the message as the box showed it.
        if (line.startsWith("told: "))
            told << line.mid(6);
    }
    // With no scan and no device waiting, leaving must be silent, so a single message is already a
    // failure.
    if (!waits) {
        QCOMPARE(told, QList<QByteArray> {});
        return;
    }
    QCOMPARE(told,
             QList<QByteArray> {"INFO: The new parameters of " + waitingForVerification.join(", ").toLatin1() +
                                " are not verified: the scan was stopped before the device announced itself after "
                                "its reboot."});
}

// Runs this program as the exit child in folder; its output and errors merged.
QByteArray TestMainWindow::runExitChildProcess(QProcess &child, const QString &folder, const QString &action,
                                               bool waits)
{
    // Starts from the parent's environment, because the child needs the same platform and library
    // settings to open its window, and adds the variables that make it the exit child. The
    // parent's own environment is not changed.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(exitChildVariable), action);
    if (waits)
        environment.insert(QLatin1String(exitWaitsVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(folder);
    // Errors and output arrive in one stream, in the order the child wrote them, so the text
    // printed with a failed check shows warnings beside the messages.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    // A child that hangs, for example on a dialog nobody closes, is ended after 30 seconds so that
    // the run can go on. The process object belongs to the caller, which reads the exit status and
    // code from it afterwards.
    if (!child.waitForFinished(30000))
        child.kill();
    return child.readAll();
}

// The child: the working folder's lock and a window on a Controller, as at
// start-up; the chosen exit action must end the process before control
// returns to the code that triggered it. A closed window ends the event loop.
static int runExitChild(const QString &action)
{
    // Declared before the Controller and the window, as the lock is held for as long as they work
    // in the folder. The parent later checks that miralto.lock is gone, although the exit action
    // never returns to this function in the normal case of a button or action.
    WorkingFolderLock folderLock;
    QString refusal;
    if (!folderLock.take(&refusal)) {
        fputs(qPrintable(refusal), stdout);
        return 4;
    }
    Controller controller;
    MainWindow window(&controller);
    window.show();
    // Handles the events of showing the window, so the exit action meets a window that is really
    // on the screen.
    QCoreApplication::processEvents();
    // Every message the child shows, closed at once and printed.
    const ModalCloser closer([](QWidget *dialog) {
        if (const auto *box = qobject_cast<const QMessageBox *>(dialog)) {
            fprintf(stdout, "told: %s\n", qPrintable(box->text()));
            fflush(stdout);
        }
    });
    if (qEnvironmentVariableIsSet(exitWaitsVariable)) {
        // A scan on loopback through the capture double, which hears nothing.
        Netsh::setInterpreterProgram(QStringLiteral(MIRALTO_RUN_DIR "/cmd"));
        if (!QFile::link(QStringLiteral(CAPTURE_DOUBLE), QStringLiteral("WinDump.exe")) ||
            !writeFile(QStringLiteral("listing.txt"), "1.lo (Loopback)\n") ||
            !writeFile(QStringLiteral("script.txt"), QByteArray()))
            return 5;
        // The files are in place before the thread starts and looks for the capture program. After
        // that chooseInterface is tried again and again for up to ten seconds, since it fails
        // until the program is known.
        controller.start();
        // The capture program is known once the Controller's thread runs.
        if (!QTest::qWaitFor([&controller] { return controller.chooseInterface(QStringLiteral("lo")); }, 10000))
            return 6;
        window.findChild<QPushButton *>(QStringLiteral("pushButton_Scan"))->click();
        for (int device = 0; device < waitingForVerification.size(); ++device) {
            const QString &mac = waitingForVerification.at(device);
            if (!controller.listDevice(mac, QStringLiteral("192.168.0.%1").arg(10 + device)))
                return 7;
            controller.expectVerification(mac, "10.1.2.3", "255.255.255.0", "10.1.2.1");
        }
    }
    // The marker that the parent waits for in the output. It comes after all preparation and right
    // before leaving, and it is flushed at once because output to a pipe is buffered.
    fputs("exit child ready\n", stdout);
    fflush(stdout);
    if (action == QLatin1String("close")) {
        // Closed once the event loop runs, as the title bar's close button would.
        QTimer closing;
        closing.setSingleShot(true);
        QObject::connect(&closing, &QTimer::timeout, &window, &QWidget::close);
        closing.start(0);
        // The loop ends when the last window is closed, and its result becomes the exit code. The
        // timer is local but stays alive, since exec returns only after it has fired.
        return QApplication::exec();
    }
    // One name serves for both kinds of control: a button is tried first, then an action. A name
    // that fits neither falls through to the return below and is reported like an action that did
    // not end the process.
    if (auto *button = window.findChild<QPushButton *>(action))
        button->click();
    else if (auto *menuAction = window.findChild<QAction *>(action))
        menuAction->trigger();
    // Reached when the process is still running after the exit action. The code is not zero, so
    // the parent's check fails.
    return 3;
}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // Read after the application object exists, which the tests and the exit child both need. The
    // child starts this same program, and this variable is what keeps it from running the tests
    // again.
    const QString exitAction = qEnvironmentVariable(exitChildVariable);
    if (!exitAction.isEmpty())
        return runExitChild(exitAction);
    TestMainWindow test;
    // qExec returns the number of failed tests, so the process ends with zero when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
