// The device configuration window: its form, its buttons and fields, and its
// conversation with a stand-in Controller; devices are the libmodbus test
// server on loopback addresses.
#include "fakecontroller.h"
#include "formchecks.h"
#include "logcapture.h"
#include "modalcloser.h"
#include "modbusserverprocess.h"
#include "processstate.h"
#include "sensor.h"
#include "sensortesthelpers.h"
#include "sensorwindow.h"
#include "testfiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// The log file is named after the MAC without its colons, so 00:11:22:aa:bb:cc gives
// 001122aabbcc.log. A change to mac needs the same change in logName. otherMac differs in its last
// byte only.
const QString mac = QStringLiteral("00:11:22:aa:bb:cc");
const QString otherMac = QStringLiteral("00:11:22:aa:bb:dd");
const QString logName = QStringLiteral("001122aabbcc.log");

// Two loopback addresses let two servers listen on the same port at once, so a test can tell which
// device was written to.
const QString firstAddress = QStringLiteral("127.0.0.12");
const QString secondAddress = QStringLiteral("127.0.0.13");
// Nothing listens here: a connection is refused at once.
const QString deadAddress = QStringLiteral("127.0.0.19");

// Tests compare these texts with the window's messages in full, so they must match character for
// character. The second is only the start of a message; the reason follows it.
const QString succeeded = QStringLiteral("Reconfiguration succeded - New IP parameters active after reboot");
const QString failed = QStringLiteral("Reconfiguration failed: ");

// A new sensor's fields show these values until it is given parameters, and the factory settings
// box fills them in again.
const QStringList factorySettings {"192.168.0.10", "255.255.255.0", "192.168.0.2"};
// As bytes these are c0a80114, ffffff00 and c0a80101. The twelve bytes fill the six registers at
// the end of newParametersWrite, so the two constants must change together.
const QStringList newParameters {"192.168.1.20", "255.255.255.0", "192.168.1.1"};
// Function 16 at 0xFA10, six registers, with the bytes of newParameters.
const QByteArray newParametersWrite = QByteArray::fromHex("000000000013ff10fa1000060cc0a80114ffffff00c0a80101");

// The server serves its own address, so that reading the device keeps every
// later connection on loopback.
QByteArray ownBlock(const QString &address)
{
    QByteArray block;
    const quint32 ip = QHostAddress(address).toIPv4Address();
    for (int shift = 24; shift >= 0; shift -= 8)
        block.append(char((ip >> shift) & 0xff));
    return block + QByteArray::fromHex("ff000000 7f000001");
}

// Looks in the window and not in the Sensor, and so needs windowOf, which builds the form if there
// is none yet. The tests that count windows or check late building must not call it too early.
template<typename T> T *child(Sensor &sensor, const char *name)
{
    return windowOf(sensor).findChild<T *>(QLatin1String(name));
}

// A real mouse click goes through the button's own handling, so the slot bound by name is tested
// as well. If the click opens a modal box, this call does not return until the box is answered.
void click(Sensor &sensor, const char *buttonName)
{
    QTest::mouseClick(child<QAbstractButton>(sensor, buttonName), Qt::LeftButton);
}

// Replaces a field's text the way a user does: select all, then type.
void typeInto(Sensor &sensor, const char *fieldName, const QString &text)
{
    QLineEdit *field = child<QLineEdit>(sensor, fieldName);
    // Key clicks count as user edits, which setText would not: the window tells the two apart when
    // it unchecks the factory settings. An empty text sends no keys, so the field then keeps what
    // it held.
    field->selectAll();
    QTest::keyClicks(field, text);
}

void typeAll(Sensor &sensor, const QStringList &texts)
{
    typeInto(sensor, "lineEdit_ip", texts.at(0));
    typeInto(sensor, "lineEdit_mask", texts.at(1));
    typeInto(sensor, "lineEdit_gw", texts.at(2));
}

// Builds the entry that FakeController records for a message, such as "message 2 text [hidden, no
// cursor]". The part in brackets is the state at that moment: the window is already hidden and the
// wait cursor gone. In these tests level 2 is a success, 1 a refused input and 0 a failed write.
// Text and window go into one arg call, so a percent sign in the text is not taken for a
// placeholder.
QString message(int level, const QString &text, const char *window = "hidden")
{
    return QStringLiteral("message %1 %2 [%3, no cursor]").arg(level).arg(text, QLatin1String(window));
}

// Answers the question about unread mask and gateway, and closes every other box.
std::unique_ptr<ModalCloser> answering(QMessageBox::StandardButton answer)
{
    // Create the closer before the click that opens the box and keep it until the click returns,
    // because the test's own code stands still while a modal box is open. button(answer) is null
    // for a box without that button, and such a box is left unanswered here.
    return std::make_unique<ModalCloser>([answer](QWidget *dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(dialog); box && box->button(answer))
            box->button(answer)->click();
    });
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data only fills a table, and the slot of the same name then runs once for each row. Several
// tests compare the whole file list of the working folder, so they need it empty at their start.
class TestSensorWindow : public SensorTestFixture
{
    Q_OBJECT

private slots:
    void boundWidgets_data();
    void boundWidgets();
    void slotsBoundWithoutWarnings();
    void textsTranslated_data();
    void textsTranslated();
    void everyFormTextTranslated();
    void windowSide();
    void windowBuiltWhenFirstNeeded();
    void fieldsShowParametersFromController();
    void factorySettingsFillFields();
    void typingUnchecksFactorySettings_data();
    void typingUnchecksFactorySettings();
    void undoBringsBackRecordOfOpening();
    void undoWithoutRecordChangesNothing();
    void undoNeverBringsBackGuesses();
    void doneOnlyHides();
    void closingNeverQuits();

    void automaticApplySendsCurrentAddress();
    void automaticApplyKeepsWhatItChecked();
    void automaticApplyWritesFields();
    void onlyAskingWindowActs();
    void hiddenWindowIgnoresAnswer_data();
    void hiddenWindowIgnoresAnswer();
    void manualApplyWritesAtOnce_data();
    void manualApplyWritesAtOnce();
    void applyToDeadAddressTriesFiveTimes();
    void applyRefusesInvalidInput_data();
    void applyRefusesInvalidInput();
    void unreadParametersAskFirst_data();
    void unreadParametersAskFirst();
    void unappliedEdits();
    void windowFitsItsNotes();
};

// The object names are a contract between the form and the code: the tests' helpers find widgets
// by them, and Qt binds slots such as on_pushButton_apply_clicked through them. Renaming a widget
// in the form means changing all these places.
void TestSensorWindow::boundWidgets_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("className");

    // clang-format off
    QTest::newRow("ip field")         << "lineEdit_ip"         << "QLineEdit";
    QTest::newRow("mask field")       << "lineEdit_mask"       << "QLineEdit";
    QTest::newRow("gateway field")    << "lineEdit_gw"         << "QLineEdit";
    QTest::newRow("factory settings") << "checkBox"            << "QCheckBox";
    QTest::newRow("automatic")        << "checkBox_autoconfig" << "QCheckBox";
    QTest::newRow("read note")        << "label_readStatus"    << "QLabel";
    QTest::newRow("done")             << "pushButton_Done"     << "QPushButton";
    QTest::newRow("apply")            << "pushButton_apply"    << "QPushButton";
    QTest::newRow("undo")             << "pushButton_Undo"     << "QPushButton";
    // clang-format on
}

// Every widget that the window's code and its slots reach by name exists
// once, with the type the code expects.
void TestSensorWindow::boundWidgets()
{
    QFETCH(QString, objectName);
    QFETCH(QString, className);

    Sensor sensor(mac, nullptr);
    // findChildren, unlike findChild, also shows a name used twice. The class name is compared
    // exactly, so a widget replaced by one of a derived class fails here too.
    const QList<QWidget *> found = windowOf(sensor).findChildren<QWidget *>(objectName);
    QCOMPARE(found.size(), 1);
    QCOMPARE(QString::fromLatin1(found.constFirst()->metaObject()->className()), className);
}

// connectSlotsByName warns about every on_<name>_<signal> slot it cannot
// bind; building the form must give no such warning.
void TestSensorWindow::slotsBoundWithoutWarnings()
{
    // The sensor is created and its form built inside the lambda, because the warnings come while
    // the form is being set up and have to fall into the time in which they are collected.
    const QStringList warnings = slotBindingWarnings([] {
        Sensor sensor(mac, nullptr);
        windowOf(sensor);
    });
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
}

// The name "Sensor" in the first row is the window itself. The mask row checks a placeholder,
// which is what an unread field shows instead of a text.
void TestSensorWindow::textsTranslated_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("german");

    // clang-format off
    QTest::newRow("window title")     << "Sensor"                << "Gerätekonfiguration - 00:11:22:aa:bb:cc";
    QTest::newRow("group box")        << "groupBox_ipparameters" << "IP-Parameter";
    QTest::newRow("ip label")         << "label_ip"              << "IP-Adresse:";
    QTest::newRow("mask not read")    << "lineEdit_mask"         << "nicht gelesen";
    QTest::newRow("factory settings") << "checkBox"              << "Werkseinstellungen";
    QTest::newRow("done")             << "pushButton_Done"       << "Fertig";
    // clang-format on
}

// A window built with the German translation shows its form in German: its
// title with the MAC, and one text of each kind (group box, label, a field's
// placeholder, check box, button).
void TestSensorWindow::textsTranslated()
{
    QFETCH(QString, objectName);
    QFETCH(QString, german);

    // The translation has to be in place before the window is built, since the form takes its
    // texts then. Declared first, it also outlives the sensor.
    const ScopedGermanTranslation translation(QStringLiteral(MIRALTO_RUN_DIR "/translations"));
    QVERIFY(translation.isInstalled());
    Sensor sensor(mac, nullptr);
    // findChild searches only the descendants, so the window itself needs its own branch.
    const QWidget *widget = objectName == windowOf(sensor).objectName()
            ? &windowOf(sensor)
            : windowOf(sensor).findChild<QWidget *>(objectName);
    QVERIFY(widget);
    QCOMPARE(shownText(widget), german);
}

// Every text the window shows has its German in the staged translation, so
// that a text changed in the form without its translation is caught.
void TestSensorWindow::everyFormTextTranslated()
{
    // The translator is loaded but not installed. The window therefore shows its source texts, and
    // these are what has to be looked up in the translation. Both contexts are given because the
    // texts are divided between them.
    QTranslator german;
    QVERIFY(german.load(QStringLiteral("de"), QStringLiteral(MIRALTO_RUN_DIR "/translations")));
    Sensor sensor(mac, nullptr);
    const QStringList untranslated = untranslatedTexts(&windowOf(sensor), {"Sensor", "SensorWindow"}, german);
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join('\n')));
}

void TestSensorWindow::windowSide()
{
    // Must stand before the constructor that logs the line. Qt Test also fails the test if the
    // announced message never comes, so this checks the log line as well. The inner quotes are
    // those that QDebug puts around a QString.
    QTest::ignoreMessage(QtDebugMsg, "[SENSOR] New sensor: \"00:11:22:aa:bb:cc\"");
    Sensor sensor(mac, nullptr);
    QCOMPARE(windowOf(sensor).objectName(), QStringLiteral("Sensor"));
    // The title names the device.
    QCOMPARE(windowOf(sensor).windowTitle(), QStringLiteral("Configuration - 00:11:22:aa:bb:cc"));
    // Without this attribute, closing a device window that happens to be the last one open does
    // not end the application. closingNeverQuits tries the same with a running event loop.
    QVERIFY(!windowOf(sensor).testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(!windowOf(sensor).isVisible());
    QVERIFY(windowOf(sensor).isWindow());
    QVERIFY(!child<QCheckBox>(sensor, "checkBox")->isChecked());
    QVERIFY(child<QCheckBox>(sensor, "checkBox_autoconfig")->isChecked());
}

// A listed device costs no form until its window is needed.
void TestSensorWindow::windowBuiltWhenFirstNeeded()
{
    Sensor sensor(mac, nullptr);
    QVERIFY(sensor.setIpParameters("10.1.2.3", "255.255.255.0", "0.0.0.0"));
    // Counts the top-level widgets of type SensorWindow, hidden ones included, so a form that was
    // built but not shown would be noticed. Nothing before the first count may call windowOf,
    // child or fields, as each of them builds the window.
    const auto deviceWindows = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::count_if(windows.cbegin(), windows.cend(),
                             [](const QWidget *window) { return qobject_cast<const SensorWindow *>(window); });
    };
    QCOMPARE(deviceWindows(), 0);
    QVERIFY(!sensor.isWindowOpen());
    sensor.showOver(nullptr);
    QCOMPARE(deviceWindows(), 1);
    QVERIFY(child<QLineEdit>(sensor, "lineEdit_ip"));
    // The address was set before there was a form, so the sensor has to keep it and fill it in
    // when the form is built.
    QCOMPARE(fields(sensor), (QStringList {"10.1.2.3", "", ""}));
}

// Discovery knows the address only: mask and gateway show as not read.
void TestSensorWindow::fieldsShowParametersFromController()
{
    Sensor sensor(mac, nullptr);
    QCOMPARE(fields(sensor), factorySettings);
    QVERIFY(sensor.setIpParameters("10.1.2.3", "255.255.255.0", "0.0.0.0"));
    QCOMPARE(fields(sensor), (QStringList {"10.1.2.3", "", ""}));
    QCOMPARE(child<QLineEdit>(sensor, "lineEdit_mask")->placeholderText(), QStringLiteral("not read"));
    QCOMPARE(child<QLineEdit>(sensor, "lineEdit_gw")->placeholderText(), QStringLiteral("not read"));
}

void TestSensorWindow::factorySettingsFillFields()
{
    Sensor sensor(mac, nullptr);
    QVERIFY(sensor.setIpParameters("10.1.2.3", "255.0.0.0", ""));
    windowOf(sensor).show();
    auto *factory = child<QCheckBox>(sensor, "checkBox");

    click(sensor, "checkBox");
    QVERIFY(factory->isChecked());
    QCOMPARE(fields(sensor), factorySettings);

    // Texts the program sets are no edits.
    QVERIFY(sensor.setIpParameters("10.1.2.3", "255.0.0.0", ""));
    QVERIFY(factory->isChecked());

    click(sensor, "checkBox");
    QVERIFY(!factory->isChecked());
    QCOMPARE(fields(sensor), (QStringList {"10.1.2.3", "", ""}));
}

void TestSensorWindow::typingUnchecksFactorySettings_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::newRow("ip") << "lineEdit_ip";
    QTest::newRow("mask") << "lineEdit_mask";
    QTest::newRow("gateway") << "lineEdit_gw";
}

// One typed character is enough to clear the box, in whichever field it lands, because the fields
// then no longer hold the factory settings. Only the box is checked here; the resulting text does
// not matter.
void TestSensorWindow::typingUnchecksFactorySettings()
{
    QFETCH(QString, fieldName);
    Sensor sensor(mac, nullptr);
    windowOf(sensor).show();
    click(sensor, "checkBox");
    QVERIFY(child<QCheckBox>(sensor, "checkBox")->isChecked());

    QTest::keyClicks(windowOf(sensor).findChild<QLineEdit *>(fieldName), "1");
    QVERIFY(!child<QCheckBox>(sensor, "checkBox")->isChecked());
}

void TestSensorWindow::undoBringsBackRecordOfOpening()
{
    // The server plays the device on Modbus port 502, and on Unix a port below 1024 normally needs
    // root.
    requireRoot();
    ModbusServerProcess server(firstAddress, ownBlock(firstAddress));
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    Sensor sensor(mac, nullptr);
    neighbourTableHolds(sensor, mac);
    QVERIFY(sensor.setIpParameters(firstAddress, "255.255.255.0", ""));

    // What CONFIGURE DEVICE does: refresh from the device, record, show.
    QVERIFY(sensor.getConfigFromSensor(true));
    // Undo goes back to this record, so it must be written after the refresh and before the edits.
    // Without the refresh there would be nothing read from the device to record.
    sensor.logCurrentConfig();
    windowOf(sensor).show();
    const QStringList opened {firstAddress, "255.0.0.0", "127.0.0.1"};
    QCOMPARE(fields(sensor), opened);

    typeAll(sensor, newParameters);
    QCOMPARE(fields(sensor), newParameters);
    click(sensor, "pushButton_Undo");
    QCOMPARE(fields(sensor), opened);
    QVERIFY(windowOf(sensor).isVisible());
    // Undo talks to nobody: only the refresh reached the device.
    QCOMPARE(server.recordedRequests().size(), 1);
}

// With no record for this device, Undo has nothing to go back to and leaves the typed texts alone.
// The empty file list shows that the click does not create a log either.
void TestSensorWindow::undoWithoutRecordChangesNothing()
{
    Sensor sensor(mac, nullptr);
    QVERIFY(sensor.setIpParameters("10.1.2.3", "255.0.0.0", ""));
    windowOf(sensor).show();
    typeAll(sensor, newParameters);
    click(sensor, "pushButton_Undo");
    QCOMPARE(fields(sensor), newParameters);
    QCOMPARE(QDir::current().entryList(QDir::Files), QStringList());
}

void TestSensorWindow::doneOnlyHides()
{
    FakeController controller(FakeController::Answer::Ready);
    Sensor sensor(mac, &controller);
    neighbourTableHolds(sensor, mac);
    QVERIFY(sensor.setIpParameters(firstAddress, "255.0.0.0", ""));
    // A record that differs from the typed parameters is put in place first. If Done wrote to the
    // log or started an Apply, the bytes, the file list or the controller's events would show it.
    const QByteArray record = storedRecord(mac + " 127.0.0.12 255.0.0.0 127.0.0.1");
    QFile file(logName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(record);
    file.close();
    windowOf(sensor).show();
    typeAll(sensor, newParameters);

    // The capture starts after the preparation, so that only lines caused by the click are
    // counted.
    LogCapture log;
    click(sensor, "pushButton_Done");
    QVERIFY(!windowOf(sensor).isVisible());
    QCOMPARE(controller.events, QStringList());
    QCOMPARE(log.linesStartingWith("[MODBUSTCP]"), QStringList());
    QCOMPARE(fileContent(logName), record);
    QCOMPARE(QDir::current().entryList(QDir::Files), QStringList {logName});
    // The fields keep their texts for the next opening.
    QCOMPARE(fields(sensor), newParameters);
}

// Tries both ways out of the window, the close button's close() and Done, as the last visible
// window each time. If either one ended the application, lastWindowClosed would have been emitted.
void TestSensorWindow::closingNeverQuits()
{
    // The application only counts closed windows while its event loop runs.
    QSignalSpy lastWindowClosed(qApp, &QApplication::lastWindowClosed);
    Sensor sensor(mac, nullptr);
    windowOf(sensor).show();
    QTimer closer;
    closer.setSingleShot(true);
    connect(&closer, &QTimer::timeout, &sensor, [&sensor] {
        windowOf(sensor).close();
        windowOf(sensor).show();
        click(sensor, "pushButton_Done");
        QCoreApplication::quit();
    });
    // A timeout of 0 fires as soon as exec() runs, so closing happens inside the event loop. The
    // lambda calls quit itself, since otherwise exec() would not return when the window behaves as
    // it should.
    closer.start(0);
    QApplication::exec();
    QVERIFY(!windowOf(sensor).isVisible());
    QCOMPARE(lastWindowClosed.count(), 0);
}

void TestSensorWindow::automaticApplySendsCurrentAddress()
{
    const auto closer = answering(QMessageBox::Yes);
    FakeController controller(FakeController::Answer::Refused);
    Sensor sensor(mac, &controller);
    QVERIFY(sensor.setIpParameters(deadAddress, "255.0.0.0", ""));
    windowOf(sensor).show();
    typeAll(sensor, newParameters);

    LogCapture log;
    click(sensor, "pushButton_apply");
    // Asked for the device's present subnet; refused, so the window stays open.
    QCOMPARE(controller.events, QStringList {"change 127.0.0.19 255.0.0.0"});
    QVERIFY(windowOf(sensor).isVisible());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(log.linesStartingWith("[MODBUSTCP]"), QStringList());
    QCOMPARE(fields(sensor), newParameters);
}

// The write after the network change is of the parameters Apply checked, not
// of whatever the fields hold by then.
void TestSensorWindow::automaticApplyKeepsWhatItChecked()
{
    const auto closer = answering(QMessageBox::Yes);
    // This controller records the request, and the test gives the answer itself. That leaves time
    // to retype the fields between the request and its answer.
    FakeController controller;
    Sensor sensor(mac, &controller);
    QVERIFY(sensor.setIpParameters(deadAddress, "255.0.0.0", ""));
    windowOf(sensor).show();
    typeAll(sensor, newParameters);

    click(sensor, "pushButton_apply");
    QCOMPARE(controller.events, QStringList {"change 127.0.0.19 255.0.0.0"});
    typeAll(sensor, QStringList {"10.1.1.1", "255.0.0.0", "10.0.0.1"});
    emit controller.sigControllerNetworkReady(false);
    QCOMPARE(controller.writeEnds,
             QStringList {
                     QStringLiteral("%1 %2 [%3]").arg(mac, newParameters.join(' '), Sensor::subnetUnreachableText())});
    QVERIFY(!QApplication::overrideCursor());
}

// The full automatic way with a device that answers: the controller makes the network ready, one
// Modbus write goes out, and the window hides.
void TestSensorWindow::automaticApplyWritesFields()
{
    const auto closer = answering(QMessageBox::Yes);
    requireRoot();
    ModbusServerProcess server(firstAddress, ownBlock(firstAddress));
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    FakeController controller(FakeController::Answer::Ready);
    Sensor sensor(mac, &controller);
    neighbourTableHolds(sensor, mac);
    QVERIFY(sensor.setIpParameters(firstAddress, "255.0.0.0", ""));
    windowOf(sensor).show();
    typeAll(sensor, newParameters);

    click(sensor, "pushButton_apply");
    QCOMPARE(server.recordedRequests(), QList<QByteArray> {newParametersWrite});
    // The order matters: the PC's network is restored before the user sees the result, and the
    // change is announced last. A result box shown earlier would leave the PC in the foreign
    // subnet until somebody closed it.
    QCOMPARE(controller.events,
             (QStringList {"change 127.0.0.12 255.0.0.0", "restore", message(2, succeeded), "changed " + mac}));
    // Empty brackets mean that the write ended without an error.
    QCOMPARE(controller.writeEnds, QStringList {mac + ' ' + newParameters.join(' ') + " []"});
    QVERIFY(!windowOf(sensor).isVisible());
    QVERIFY(!QApplication::overrideCursor());
}

// Both sensors hang on one controller, whose ready signal reaches both windows. Only the one that
// asked may write; otherwise one Apply would reconfigure each device with an open window.
void TestSensorWindow::onlyAskingWindowActs()
{
    const auto closer = answering(QMessageBox::Yes);
    requireRoot();
    ModbusServerProcess firstServer(firstAddress, ownBlock(firstAddress));
    ModbusServerProcess secondServer(secondAddress, ownBlock(secondAddress));
    QVERIFY2(firstServer.start(), qPrintable(firstServer.errorText()));
    QVERIFY2(secondServer.start(), qPrintable(secondServer.errorText()));
    FakeController controller(FakeController::Answer::Ready);
    Sensor asking(mac, &controller);
    Sensor other(otherMac, &controller);
    neighbourTableHolds(asking, mac);
    neighbourTableHolds(other, otherMac);
    QVERIFY(asking.setIpParameters(firstAddress, "255.0.0.0", ""));
    QVERIFY(other.setIpParameters(secondAddress, "255.0.0.0", ""));
    windowOf(asking).show();
    windowOf(other).show();
    typeAll(asking, newParameters);
    const QStringList otherFields {"10.9.8.7", "255.255.0.0", "10.9.0.1"};
    typeAll(other, otherFields);

    click(asking, "pushButton_apply");
    QCOMPARE(firstServer.recordedRequests(), QList<QByteArray> {newParametersWrite});
    QCOMPARE(secondServer.recordedRequests(), QList<QByteArray>());
    QCOMPARE(controller.events,
             (QStringList {"change 127.0.0.12 255.0.0.0", "restore", message(2, succeeded), "changed " + mac}));
    QVERIFY(!windowOf(asking).isVisible());
    QVERIFY(windowOf(other).isVisible());
    QCOMPARE(fields(other), otherFields);
    QVERIFY(!QApplication::overrideCursor());

    // A later answer that the other window did not ask for leaves it alone too.
    emit controller.sigControllerNetworkReady(true);
    QCOMPARE(secondServer.recordedRequests(), QList<QByteArray>());
    QVERIFY(windowOf(other).isVisible());
}

// The expected events end with the request at most. Even in the asked row there is neither a
// restore nor a message, because a hidden window does not act on the answer.
void TestSensorWindow::hiddenWindowIgnoresAnswer_data()
{
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QStringList>("events");

    // clang-format off
    QTest::newRow("ready, not asked")   << false << true  << QStringList();
    QTest::newRow("refused, not asked") << false << false << QStringList();
    // Only an Apply called on a hidden window can ask from there.
    QTest::newRow("ready, asked")       << true  << true  << QStringList {"change 127.0.0.12 255.0.0.0"};
    // clang-format on
}

void TestSensorWindow::hiddenWindowIgnoresAnswer()
{
    const auto closer = answering(QMessageBox::Yes);
    QFETCH(bool, asked);
    QFETCH(bool, success);
    QFETCH(QStringList, events);
    requireRoot();

    ModbusServerProcess server(firstAddress, ownBlock(firstAddress));
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    FakeController controller(FakeController::Answer::Ready);
    Sensor sensor(mac, &controller);
    neighbourTableHolds(sensor, mac);
    QVERIFY(sensor.setIpParameters(firstAddress, "255.0.0.0", ""));

    // The window is never shown in this test, so the slot is called directly instead of clicking
    // the button. In the other rows the answer comes without any request before it.
    if (asked) {
        typeAll(sensor, newParameters);
        windowOf(sensor).on_pushButton_apply_clicked();
    } else
        emit controller.sigControllerNetworkReady(success);
    QCOMPARE(controller.events, events);
    QCOMPARE(server.recordedRequests(), QList<QByteArray>());
    QCOMPARE(QDir::current().entryList(QDir::Files), QStringList());
    QVERIFY(!windowOf(sensor).isVisible());
    QVERIFY(!QApplication::overrideCursor());
}

// Two ways lead to a direct write: the user clears the automatic box, or there is no controller
// that could change the network. In the second row the box stays checked and must have no effect.
void TestSensorWindow::manualApplyWritesAtOnce_data()
{
    QTest::addColumn<bool>("withController");
    QTest::addColumn<bool>("automatic");

    QTest::newRow("automatic cleared") << true << false;
    QTest::newRow("no controller, automatic checked") << false << true;
}

void TestSensorWindow::manualApplyWritesAtOnce()
{
    const auto closer = answering(QMessageBox::Yes);
    QFETCH(bool, withController);
    QFETCH(bool, automatic);
    requireRoot();

    ModbusServerProcess server(firstAddress, ownBlock(firstAddress));
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    FakeController controller(FakeController::Answer::Ready);
    Sensor sensor(mac, withController ? &controller : nullptr);
    neighbourTableHolds(sensor, mac);
    // The sensor's own signals are watched here, because the row without a controller has no list
    // of events to compare.
    QSignalSpy messages(&sensor, &Sensor::sigMessageToUpperLayer);
    QSignalSpy changes(&sensor, &Sensor::sigSensorRequestNetworkChange);
    QSignalSpy restores(&sensor, &Sensor::sigSensorRequestNetworkRestore);
    QVERIFY(sensor.setIpParameters(firstAddress, "255.0.0.0", ""));
    child<QCheckBox>(sensor, "checkBox_autoconfig")->setChecked(automatic);
    windowOf(sensor).show();
    typeAll(sensor, newParameters);

    click(sensor, "pushButton_apply");
    QCOMPARE(server.recordedRequests(), QList<QByteArray> {newParametersWrite});
    // Neither a change nor a restore may be requested, since the PC's network was left as it is.
    // The same single write goes out as on the automatic way.
    QCOMPARE(changes.count(), 0);
    QCOMPARE(restores.count(), 0);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0), (QVariantList {2, succeeded}));
    QVERIFY(!windowOf(sensor).isVisible());
    QVERIFY(!QApplication::overrideCursor());
}

// The network is made ready but the connection is refused, so the write is tried five times before
// it is given up. The failure still restores the PC's network and hides the window, unlike a
// refused network change, which leaves it open. The reason in the message fits a host that is
// reachable but has nothing listening on the port.
void TestSensorWindow::applyToDeadAddressTriesFiveTimes()
{
    const auto closer = answering(QMessageBox::Yes);
    FakeController controller(FakeController::Answer::Ready);
    Sensor sensor(mac, &controller);
    QVERIFY(sensor.setIpParameters(deadAddress, "255.0.0.0", ""));
    windowOf(sensor).show();
    typeAll(sensor, newParameters);

    LogCapture log;
    click(sensor, "pushButton_apply");
    // Each attempt logs one line that begins this way, so the number of lines is the number of
    // attempts.
    QCOMPARE(log.linesStartingWith("[MODBUSTCP] Open").size(), 5);
    QCOMPARE(controller.events,
             (QStringList {"change 127.0.0.19 255.0.0.0", "restore",
                           message(0,
                                   failed +
                                           "The device at 127.0.0.19 answers on the network but refuses "
                                           "connections to its Modbus port 502: its Modbus service is not "
                                           "running (restart the device), or it is no device that Miralto "
                                           "configures.")}));
    QVERIFY(!windowOf(sensor).isVisible());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(QDir::current().entryList(QDir::Files), QStringList());
}

// Each refused input is named and nothing reaches the PC's network or the device.
void TestSensorWindow::applyRefusesInvalidInput_data()
{
    // The texts are in the order address, mask, gateway. The reason is only a part of the expected
    // message, long enough to show which rule refused the input.
    QTest::addColumn<QStringList>("entered");
    QTest::addColumn<QString>("reason");

    const QString notAddress = QStringLiteral("The %1 \"%2\" is not an IPv4 address.");
    // clang-format off
    QTest::newRow("gateway typo")      << QStringList {"192.168.1.20", "255.255.255.0", "192.168.0.l"}     << notAddress.arg("gateway", "192.168.0.l");
    QTest::newRow("gateway empty")     << QStringList {"192.168.1.20", "255.255.255.0", ""}                << "For no gateway enter 0.0.0.0";
    QTest::newRow("number above 255")  << QStringList {"300.1.1.1", "255.255.255.0", "0.0.0.0"}            << notAddress.arg("IP address", "300.1.1.1");
    QTest::newRow("three numbers")     << QStringList {"192.168.1", "255.255.255.0", "0.0.0.0"}            << notAddress.arg("IP address", "192.168.1");
    QTest::newRow("leading zero")      << QStringList {"192.168.01.20", "255.255.255.0", "0.0.0.0"}        << notAddress.arg("IP address", "192.168.01.20");
    // The blank stands at the end of the address. It is not trimmed away but makes the text
    // invalid.
    QTest::newRow("blank inside")      << QStringList {"192.168.1.20 ", "255.255.255.0", "0.0.0.0"}        << notAddress.arg("IP address", "192.168.1.20 ");
    QTest::newRow("mask text")         << QStringList {"192.168.1.20", "255.255.255", "0.0.0.0"}           << notAddress.arg("subnet mask", "255.255.255");
    QTest::newRow("mask with a hole")  << QStringList {"192.168.1.20", "255.0.255.0", "0.0.0.0"}           << "The subnet mask 255.0.255.0 is not valid";
    QTest::newRow("mask for one host") << QStringList {"192.168.1.20", "255.255.255.255", "0.0.0.0"}       << "The subnet mask 255.255.255.255 is not valid";
    QTest::newRow("network address")   << QStringList {"192.168.1.0", "255.255.255.0", "0.0.0.0"}          << "192.168.1.0 is the network address";
    QTest::newRow("broadcast address") << QStringList {"192.168.1.255", "255.255.255.0", "0.0.0.0"}        << "192.168.1.255 is the broadcast address";
    QTest::newRow("multicast")         << QStringList {"224.0.0.1", "255.255.255.0", "0.0.0.0"}            << "cannot be given";
    QTest::newRow("loopback")          << QStringList {"127.0.0.5", "255.0.0.0", "0.0.0.0"}                << "The IP address 127.0.0.5 cannot be given to a device: it is a loopback";
    QTest::newRow("link-local")        << QStringList {"169.254.7.8", "255.255.0.0", "0.0.0.0"}            << "The IP address 169.254.7.8 cannot be given to a device: it is a link-local";
    // This address also has all host bits set, yet the expected text is not the broadcast one. The
    // kind of address is therefore judged before its place in the subnet.
    QTest::newRow("all ones")          << QStringList {"255.255.255.255", "255.255.255.0", "0.0.0.0"}      << "The IP address 255.255.255.255 cannot be given to a device";
    QTest::newRow("gateway loopback")  << QStringList {"100.0.0.1", "128.0.0.0", "127.0.0.1"}              << "The gateway 127.0.0.1 cannot be a device's gateway: it is a loopback";
    QTest::newRow("gateway network")   << QStringList {"192.168.1.20", "255.255.255.0", "192.168.1.0"}     << "The gateway 192.168.1.0 is the network address of the device's subnet";
    QTest::newRow("gateway outside")   << QStringList {"192.168.1.20", "255.255.255.0", "192.168.0.1"}     << "The gateway 192.168.0.1 is outside the device's subnet 192.168.1.0";
    // This gateway lies inside the subnet, so it takes a separate comparison with the device's
    // address to refuse it.
    QTest::newRow("gateway is device") << QStringList {"192.168.1.20", "255.255.255.0", "192.168.1.20"}    << "is the device's own address";
    // The capture interface of this test is lo, whose address is 127.0.0.1.
    QTest::newRow("PC's own address")  << QStringList {"127.0.0.1", "255.0.0.0", "0.0.0.0"}                << "127.0.0.1 is this PC's own address";
    // clang-format on
}

void TestSensorWindow::applyRefusesInvalidInput()
{
    QFETCH(QStringList, entered);
    QFETCH(QString, reason);

    FakeController controller(FakeController::Answer::Ready);
    Sensor sensor(mac, &controller);
    sensor.setCaptureInterface(QStringLiteral("lo"));
    QVERIFY(sensor.setIpParameters(deadAddress, "255.0.0.0", ""));
    windowOf(sensor).show();
    // The row with the empty gateway works because that field is still empty as not read; typing
    // an empty text would not clear it.
    typeAll(sensor, entered);

    LogCapture log;
    click(sensor, "pushButton_apply");
    // The message must be the only event. A request to change the network would be a second one,
    // so this also shows that the input is checked before the PC is touched.
    QCOMPARE(controller.events.size(), 1);
    QVERIFY2(controller.events.constFirst().startsWith(QLatin1String("message 1 ")) &&
                     controller.events.constFirst().contains(reason),
             qPrintable(controller.events.constFirst()));
    QVERIFY(windowOf(sensor).isVisible());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(log.linesStartingWith("[MODBUSTCP]"), QStringList());
    QCOMPARE(fields(sensor), entered);
}

// Mask and gateway that were never read are written only once the technician confirms them.
void TestSensorWindow::unreadParametersAskFirst_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QStringList>("events");

    // Both rows leave the window open, but for different reasons: after "yes" the controller
    // refuses the change, and after "no" it is never asked. Only the events tell them apart.
    QTest::newRow("yes") << true << QStringList {"change 127.0.0.19 255.0.0.0"};
    QTest::newRow("no") << false << QStringList();
}

void TestSensorWindow::unreadParametersAskFirst()
{
    QFETCH(bool, confirmed);
    QFETCH(QStringList, events);

    const auto closer = answering(confirmed ? QMessageBox::Yes : QMessageBox::No);
    FakeController controller(FakeController::Answer::Refused);
    Sensor sensor(mac, &controller);
    QVERIFY(sensor.setIpParameters(deadAddress, "255.0.0.0", ""));
    windowOf(sensor).show();
    typeAll(sensor, newParameters);

    click(sensor, "pushButton_apply");
    // Exactly one question is expected, and it names the typed values, so that the technician sees
    // what would overwrite the unknown ones.
    QCOMPARE(closer->texts(),
             QStringList {"The device's subnet mask and gateway could not be read. Write subnet mask 255.255.255.0 "
                          "and gateway 192.168.1.1 to the device?"});
    QCOMPARE(controller.events, events);
    QVERIFY(windowOf(sensor).isVisible());
}

// Only parameters read from the device are recorded, so Undo never brings
// back what discovery guessed.
void TestSensorWindow::undoNeverBringsBackGuesses()
{
    Sensor sensor(mac, nullptr);
    QVERIFY(sensor.setIpParameters("10.1.2.3", "255.255.255.0", "0.0.0.0"));
    // Nothing has been read from a device here, so this call must not create a log file. Undo then
    // finds no record and keeps the typed texts.
    sensor.logCurrentConfig();
    QCOMPARE(QDir::current().entryList(QDir::Files), QStringList());
    windowOf(sensor).show();
    typeAll(sensor, newParameters);
    click(sensor, "pushButton_Undo");
    QCOMPARE(fields(sensor), newParameters);
}

// Follows the answer through the window's life: no edits before there is a window or just after it
// opens, edits after typing, none after new parameters arrive.
void TestSensorWindow::unappliedEdits()
{
    Sensor sensor(mac, nullptr);
    QVERIFY(!sensor.hasUnappliedEdits());
    QVERIFY(sensor.setIpParameters("10.1.2.3", "255.255.255.0", "0.0.0.0"));
    windowOf(sensor).show();
    QVERIFY(!sensor.hasUnappliedEdits());
    typeInto(sensor, "lineEdit_gw", "10.1.2.1");
    QVERIFY(sensor.hasUnappliedEdits());
    // New parameters from discovery replace the fields, and the edits with them.
    QVERIFY(sensor.setIpParameters("10.1.2.4", "255.255.255.0", "0.0.0.0"));
    QVERIFY(!sensor.hasUnappliedEdits());
    click(sensor, "checkBox");
    QVERIFY(sensor.hasUnappliedEdits());
    // A hidden window reports no edits, although its fields may keep their texts for the next
    // opening, as doneOnlyHides shows.
    windowOf(sensor).hide();
    QVERIFY(!sensor.hasUnappliedEdits());
}

// Makes a main function with a QApplication, which widgets need. It requires only the class
// declaration, so a test may still be defined below it. The moc output is included at the end
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestSensorWindow)
// A long note (a plan, a read that failed with netsh's words) makes the
// window taller: the fields and check boxes keep the room they need.
void TestSensorWindow::windowFitsItsNotes()
{
    FakeController controller;
    Sensor sensor(mac, &controller);
    QVERIFY(sensor.setIpParameters(deadAddress, "255.0.0.0", ""));
    // Sixty letters without a blank offer no place to break the line, which makes this the harder
    // of the two notes for the width. The other one is long and has a line break, and so tests the
    // height.
    sensor.setPlannedParameters("10.1.0.5", "255.255.0.0", "10.1.0.1", QString(60, QLatin1Char('n')));
    sensor.noteSubnetUnreachable(QStringLiteral("The PC could not take the address 192.168.1.17 on \"Ethernet\": netsh "
                                                "reported a failure: The requested operation requires elevation "
                                                "(Run as administrator).\nRemove it by hand: netsh interface ip "
                                                "delete address name=\"Ethernet\" addr=192.168.1.17"));
    windowOf(sensor).show();
    // Sizes are only meaningful once the window is on the screen and its layout has been applied.
    QVERIFY(QTest::qWaitForWindowExposed(&windowOf(sensor)));

    for (const QWidget *widget : windowOf(sensor).findChildren<QWidget *>()) {
        // Hidden widgets get no room from the layout, and other kinds, such as the group box, are
        // not measured.
        if (!widget->isVisible() ||
            !(qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QCheckBox *>(widget) ||
              qobject_cast<const QLabel *>(widget)))
            continue;
        // A label that wraps needs more height the narrower it is, so its height is asked for at
        // its present width. The plain minimum size would not tell whether all its lines fit.
        const QSize needed = widget->minimumSizeHint();
        const int height = widget->hasHeightForWidth() ? widget->heightForWidth(widget->width()) : needed.height();
        QVERIFY2(widget->height() >= height,
                 qPrintable(QStringLiteral("%1: %2 px high, needs %3")
                                    .arg(widget->objectName())
                                    .arg(widget->height())
                                    .arg(height)));
        // A wrapping label may be narrower than its hint, since it can make up for it in height,
        // which was checked above. The other widgets need their full width, or their text would be
        // cut off.
        if (!qobject_cast<const QLabel *>(widget) || !qobject_cast<const QLabel *>(widget)->wordWrap())
            QVERIFY2(widget->width() >= needed.width(),
                     qPrintable(QStringLiteral("%1: %2 px wide, needs %3")
                                        .arg(widget->objectName())
                                        .arg(widget->width())
                                        .arg(needed.width())));
    }
}

#include "tst_sensorwindow.moc"
