// The device configuration window: its form, its buttons and fields, and its
// conversation with a stand-in Controller; devices are the libmodbus test
// server on loopback addresses.
#include "fakecontroller.h"
#include "logcapture.h"
#include "modbusserverprocess.h"
#include "sensor.h"
#include "sensortesthelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

const QString mac = QStringLiteral("00:11:22:aa:bb:cc");
const QString otherMac = QStringLiteral("00:11:22:aa:bb:dd");
const QString logName = QStringLiteral("001122aabbcc.log");

const QString firstAddress = QStringLiteral("127.0.0.12");
const QString secondAddress = QStringLiteral("127.0.0.13");
// Nothing listens here: a connection is refused at once.
const QString deadAddress = QStringLiteral("127.0.0.19");

const QString succeeded = QStringLiteral("Reconfiguration succeded - New IP parameters active after reboot");
const QString failed = QStringLiteral("Reconfiguration failed");

const QStringList factorySettings {"192.168.0.10", "255.255.255.0", "192.168.0.2"};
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

template<typename T> T *child(Sensor &sensor, const char *name)
{
    return sensor.findChild<T *>(QLatin1String(name));
}

void click(Sensor &sensor, const char *buttonName)
{
    QTest::mouseClick(child<QAbstractButton>(sensor, buttonName), Qt::LeftButton);
}

// Replaces a field's text the way a user does: select all, then type.
void typeInto(Sensor &sensor, const char *fieldName, const QString &text)
{
    QLineEdit *field = child<QLineEdit>(sensor, fieldName);
    field->selectAll();
    QTest::keyClicks(field, text);
}

void typeAll(Sensor &sensor, const QStringList &texts)
{
    typeInto(sensor, "lineEdit_ip", texts.at(0));
    typeInto(sensor, "lineEdit_mask", texts.at(1));
    typeInto(sensor, "lineEdit_gw", texts.at(2));
}

QString message(int level, const QString &text)
{
    return QStringLiteral("message %1 %2 [hidden, no cursor]").arg(level).arg(text);
}

} // namespace

class TestSensorWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void form_data();
    void form();
    void windowSide();
    void fieldsShowParametersFromController();
    void factorySettingsFillFields();
    void typingUnchecksFactorySettings_data();
    void typingUnchecksFactorySettings();
    void undoBringsBackRecordOfOpening();
    void undoWithoutRecordChangesNothing();
    void doneOnlyHides();
    void closingNeverQuits();

    void automaticApplySendsCurrentAddress();
    void automaticApplyWritesFields();
    void onlyAskingWindowActs();
    void hiddenWindowIgnoresAnswer_data();
    void hiddenWindowIgnoresAnswer();
    void manualApplyWritesAtOnce_data();
    void manualApplyWritesAtOnce();
    void applyToDeadAddressTriesFiveTimes();

private:
    void requireRoot();

    std::unique_ptr<ScopedWorkingFolder> workingFolder;
};

void TestSensorWindow::init()
{
    workingFolder = std::make_unique<ScopedWorkingFolder>();
    QVERIFY(workingFolder->isValid());
}

void TestSensorWindow::cleanup()
{
    workingFolder.reset();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TestSensorWindow::requireRoot()
{
    if (!runningAsRoot())
        QSKIP("the test server listens on port 502, which needs root");
}

void TestSensorWindow::form_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QString>("text");

    QTest::newRow("group box") << "groupBox_ipparameters"
                               << "QGroupBox"
                               << "Sensor"
                               << "IP parameters";
    QTest::newRow("mask label") << "label_mask"
                                << "QLabel"
                                << "groupBox_ipparameters"
                                << "Subnet mask:";
    QTest::newRow("ip label") << "label_ip"
                              << "QLabel"
                              << "groupBox_ipparameters"
                              << "IP address:";
    QTest::newRow("ip field") << "lineEdit_ip"
                              << "QLineEdit"
                              << "groupBox_ipparameters"
                              << "192.168.0.10";
    QTest::newRow("mask field") << "lineEdit_mask"
                                << "QLineEdit"
                                << "groupBox_ipparameters"
                                << "255.255.255.0";
    QTest::newRow("gateway field") << "lineEdit_gw"
                                   << "QLineEdit"
                                   << "groupBox_ipparameters"
                                   << "192.168.0.2";
    QTest::newRow("gateway label") << "label_gw"
                                   << "QLabel"
                                   << "groupBox_ipparameters"
                                   << "Gateway";
    QTest::newRow("factory settings") << "checkBox"
                                      << "QCheckBox"
                                      << "groupBox_ipparameters"
                                      << "Factory settings";
    QTest::newRow("automatic") << "checkBox_autoconfig"
                               << "QCheckBox"
                               << "Sensor"
                               << "Configure local address automatically (recommended)";
    QTest::newRow("done") << "pushButton_Done"
                          << "QPushButton"
                          << "Sensor"
                          << "Done";
    QTest::newRow("apply") << "pushButton_apply"
                           << "QPushButton"
                           << "Sensor"
                           << "Apply";
    QTest::newRow("undo") << "pushButton_Undo"
                          << "QPushButton"
                          << "Sensor"
                          << "Undo";
}

void TestSensorWindow::form()
{
    QFETCH(QString, objectName);
    QFETCH(QString, className);
    QFETCH(QString, parentName);
    QFETCH(QString, text);

    Sensor sensor(mac, nullptr);
    QWidget *widget = sensor.findChild<QWidget *>(objectName);
    QVERIFY(widget);
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    QCOMPARE(widget->parentWidget()->objectName(), parentName);
    const char *property = qobject_cast<QGroupBox *>(widget) ? "title" : "text";
    QCOMPARE(widget->property(property).toString(), text);
}

void TestSensorWindow::windowSide()
{
    QTest::ignoreMessage(QtDebugMsg, "[SENSOR] New sensor: \"00:11:22:aa:bb:cc\"");
    Sensor sensor(mac, nullptr);
    QCOMPARE(sensor.objectName(), QStringLiteral("Sensor"));
    QCOMPARE(sensor.windowTitle(), QStringLiteral("Configuration"));
    QCOMPARE(sensor.size(), QSize(298, 198));
    QVERIFY(!sensor.testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(!sensor.isVisible());
    QVERIFY(sensor.isWindow());
    QVERIFY(!child<QCheckBox>(sensor, "checkBox")->isChecked());
    QVERIFY(child<QCheckBox>(sensor, "checkBox_autoconfig")->isChecked());
    QVERIFY(child<QGridLayout>(sensor, "gridLayout_2"));
    QVERIFY(child<QGridLayout>(sensor, "gridLayout"));
}

void TestSensorWindow::fieldsShowParametersFromController()
{
    Sensor sensor(mac, nullptr);
    QCOMPARE(fields(sensor), factorySettings);
    QVERIFY(sensor.setIpParameters("10.1.2.3", "255.255.255.0", "0.0.0.0"));
    QCOMPARE(fields(sensor), (QStringList {"10.1.2.3", "255.255.255.0", "0.0.0.0"}));
}

void TestSensorWindow::factorySettingsFillFields()
{
    Sensor sensor(mac, nullptr);
    QVERIFY(sensor.setIpParameters("10.1.2.3", "255.0.0.0", ""));
    sensor.show();
    auto *factory = child<QCheckBox>(sensor, "checkBox");

    click(sensor, "checkBox");
    QVERIFY(factory->isChecked());
    QCOMPARE(fields(sensor), factorySettings);

    // Texts the program sets are no edits.
    QVERIFY(sensor.setIpParameters("10.1.2.3", "255.0.0.0", ""));
    QVERIFY(factory->isChecked());

    click(sensor, "checkBox");
    QVERIFY(!factory->isChecked());
    QCOMPARE(fields(sensor), (QStringList {"10.1.2.3", "255.0.0.0", "0.0.0.0"}));
}

void TestSensorWindow::typingUnchecksFactorySettings_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::newRow("ip") << "lineEdit_ip";
    QTest::newRow("mask") << "lineEdit_mask";
    QTest::newRow("gateway") << "lineEdit_gw";
}

void TestSensorWindow::typingUnchecksFactorySettings()
{
    QFETCH(QString, fieldName);
    Sensor sensor(mac, nullptr);
    sensor.show();
    click(sensor, "checkBox");
    QVERIFY(child<QCheckBox>(sensor, "checkBox")->isChecked());

    QTest::keyClicks(sensor.findChild<QLineEdit *>(fieldName), "1");
    QVERIFY(!child<QCheckBox>(sensor, "checkBox")->isChecked());
}

void TestSensorWindow::undoBringsBackRecordOfOpening()
{
    requireRoot();
    ModbusServerProcess server(firstAddress, ownBlock(firstAddress));
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    Sensor sensor(mac, nullptr);
    QVERIFY(sensor.setIpParameters(firstAddress, "255.255.255.0", ""));

    // What CONFIGURE DEVICE does: refresh from the device, record, show.
    QVERIFY(sensor.getConfigFromSensor(true));
    sensor.logCurrentConfig();
    sensor.show();
    const QStringList opened {firstAddress, "255.0.0.0", "127.0.0.1"};
    QCOMPARE(fields(sensor), opened);

    typeAll(sensor, newParameters);
    QCOMPARE(fields(sensor), newParameters);
    click(sensor, "pushButton_Undo");
    QCOMPARE(fields(sensor), opened);
    QVERIFY(sensor.isVisible());
    // Undo talks to nobody: only the refresh reached the device.
    QCOMPARE(server.recordedRequests().size(), 1);
}

void TestSensorWindow::undoWithoutRecordChangesNothing()
{
    Sensor sensor(mac, nullptr);
    QVERIFY(sensor.setIpParameters("10.1.2.3", "255.0.0.0", ""));
    sensor.show();
    typeAll(sensor, newParameters);
    click(sensor, "pushButton_Undo");
    QCOMPARE(fields(sensor), newParameters);
    QCOMPARE(QDir::current().entryList(QDir::Files), QStringList());
}

void TestSensorWindow::doneOnlyHides()
{
    FakeController controller(FakeController::Answer::Ready);
    Sensor sensor(mac, &controller);
    QVERIFY(sensor.setIpParameters(deadAddress, "255.0.0.0", ""));
    sensor.logCurrentConfig();
    const QByteArray record = fileContent(logName);
    sensor.show();
    typeAll(sensor, newParameters);

    LogCapture log;
    click(sensor, "pushButton_Done");
    QVERIFY(!sensor.isVisible());
    QCOMPARE(controller.events, QStringList());
    QCOMPARE(log.linesStartingWith("[MODBUSTCP]"), QStringList());
    QCOMPARE(fileContent(logName), record);
    QCOMPARE(QDir::current().entryList(QDir::Files), QStringList {logName});
    // The fields keep their texts for the next opening.
    QCOMPARE(fields(sensor), newParameters);
}

void TestSensorWindow::closingNeverQuits()
{
    // The application only counts closed windows while its event loop runs.
    QSignalSpy lastWindowClosed(qApp, &QApplication::lastWindowClosed);
    Sensor sensor(mac, nullptr);
    sensor.show();
    QTimer closer;
    closer.setSingleShot(true);
    connect(&closer, &QTimer::timeout, &sensor, [&sensor] {
        sensor.close();
        sensor.show();
        click(sensor, "pushButton_Done");
        QCoreApplication::quit();
    });
    closer.start(0);
    QApplication::exec();
    QVERIFY(!sensor.isVisible());
    QCOMPARE(lastWindowClosed.count(), 0);
}

void TestSensorWindow::automaticApplySendsCurrentAddress()
{
    FakeController controller(FakeController::Answer::Refused);
    Sensor sensor(mac, &controller);
    QVERIFY(sensor.setIpParameters(deadAddress, "255.0.0.0", ""));
    sensor.show();
    typeAll(sensor, newParameters);

    LogCapture log;
    click(sensor, "pushButton_apply");
    // Asked for the device's present subnet; refused, so the window stays open.
    QCOMPARE(controller.events, QStringList {"change 127.0.0.19 255.0.0.0"});
    QVERIFY(sensor.isVisible());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(log.linesStartingWith("[MODBUSTCP]"), QStringList());
    QCOMPARE(fields(sensor), newParameters);
}

void TestSensorWindow::automaticApplyWritesFields()
{
    requireRoot();
    ModbusServerProcess server(firstAddress, ownBlock(firstAddress));
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    FakeController controller(FakeController::Answer::Ready);
    Sensor sensor(mac, &controller);
    QVERIFY(sensor.setIpParameters(firstAddress, "255.0.0.0", ""));
    sensor.show();
    typeAll(sensor, newParameters);

    click(sensor, "pushButton_apply");
    QCOMPARE(server.recordedRequests(), QList<QByteArray> {newParametersWrite});
    QCOMPARE(controller.events,
             (QStringList {"change 127.0.0.12 255.0.0.0", message(2, succeeded), "changed " + mac, "restore"}));
    QVERIFY(!sensor.isVisible());
    QVERIFY(!QApplication::overrideCursor());
}

void TestSensorWindow::onlyAskingWindowActs()
{
    requireRoot();
    ModbusServerProcess firstServer(firstAddress, ownBlock(firstAddress));
    ModbusServerProcess secondServer(secondAddress, ownBlock(secondAddress));
    QVERIFY2(firstServer.start(), qPrintable(firstServer.errorText()));
    QVERIFY2(secondServer.start(), qPrintable(secondServer.errorText()));
    FakeController controller(FakeController::Answer::Ready);
    Sensor asking(mac, &controller);
    Sensor other(otherMac, &controller);
    QVERIFY(asking.setIpParameters(firstAddress, "255.0.0.0", ""));
    QVERIFY(other.setIpParameters(secondAddress, "255.0.0.0", ""));
    asking.show();
    other.show();
    typeAll(asking, newParameters);
    const QStringList otherFields {"10.9.8.7", "255.255.0.0", "10.9.0.1"};
    typeAll(other, otherFields);

    click(asking, "pushButton_apply");
    QCOMPARE(firstServer.recordedRequests(), QList<QByteArray> {newParametersWrite});
    QCOMPARE(secondServer.recordedRequests(), QList<QByteArray>());
    QCOMPARE(controller.events,
             (QStringList {"change 127.0.0.12 255.0.0.0", message(2, succeeded), "changed " + mac, "restore"}));
    QVERIFY(!asking.isVisible());
    QVERIFY(other.isVisible());
    QCOMPARE(fields(other), otherFields);
    QVERIFY(!QApplication::overrideCursor());

    // A later answer that the other window did not ask for leaves it alone too.
    emit controller.sigControllerNetworkReady(true);
    QCOMPARE(secondServer.recordedRequests(), QList<QByteArray>());
    QVERIFY(other.isVisible());
}

void TestSensorWindow::hiddenWindowIgnoresAnswer_data()
{
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("ready, not asked") << false << true << QStringList();
    QTest::newRow("refused, not asked") << false << false << QStringList();
    // Only an Apply called on a hidden window can ask from there.
    QTest::newRow("ready, asked") << true << true << QStringList {"change 127.0.0.12 255.0.0.0"};
}

void TestSensorWindow::hiddenWindowIgnoresAnswer()
{
    QFETCH(bool, asked);
    QFETCH(bool, success);
    QFETCH(QStringList, events);
    requireRoot();

    ModbusServerProcess server(firstAddress, ownBlock(firstAddress));
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    FakeController controller(FakeController::Answer::Ready);
    Sensor sensor(mac, &controller);
    QVERIFY(sensor.setIpParameters(firstAddress, "255.0.0.0", ""));

    if (asked)
        sensor.on_pushButton_apply_clicked();
    else
        emit controller.sigControllerNetworkReady(success);
    QCOMPARE(controller.events, events);
    QCOMPARE(server.recordedRequests(), QList<QByteArray>());
    QCOMPARE(QDir::current().entryList(QDir::Files), QStringList());
    QVERIFY(!sensor.isVisible());
    QVERIFY(!QApplication::overrideCursor());
}

void TestSensorWindow::manualApplyWritesAtOnce_data()
{
    QTest::addColumn<bool>("withController");
    QTest::addColumn<bool>("automatic");

    QTest::newRow("automatic cleared") << true << false;
    QTest::newRow("no controller, automatic checked") << false << true;
}

void TestSensorWindow::manualApplyWritesAtOnce()
{
    QFETCH(bool, withController);
    QFETCH(bool, automatic);
    requireRoot();

    ModbusServerProcess server(firstAddress, ownBlock(firstAddress));
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    FakeController controller(FakeController::Answer::Ready);
    Sensor sensor(mac, withController ? &controller : nullptr);
    QSignalSpy messages(&sensor, &Sensor::sigMessageToUpperLayer);
    QSignalSpy changes(&sensor, &Sensor::sigSensorRequestNetworkChange);
    QSignalSpy restores(&sensor, &Sensor::sigSensorRequestNetworkRestore);
    QVERIFY(sensor.setIpParameters(firstAddress, "255.0.0.0", ""));
    child<QCheckBox>(sensor, "checkBox_autoconfig")->setChecked(automatic);
    sensor.show();
    typeAll(sensor, newParameters);

    click(sensor, "pushButton_apply");
    QCOMPARE(server.recordedRequests(), QList<QByteArray> {newParametersWrite});
    QCOMPARE(changes.count(), 0);
    QCOMPARE(restores.count(), 0);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0), (QVariantList {2, succeeded}));
    QVERIFY(!sensor.isVisible());
    QVERIFY(!QApplication::overrideCursor());
}

void TestSensorWindow::applyToDeadAddressTriesFiveTimes()
{
    FakeController controller(FakeController::Answer::Ready);
    Sensor sensor(mac, &controller);
    QVERIFY(sensor.setIpParameters(deadAddress, "255.0.0.0", ""));
    sensor.show();
    typeAll(sensor, newParameters);

    LogCapture log;
    click(sensor, "pushButton_apply");
    QCOMPARE(log.linesStartingWith("[MODBUSTCP] Open").size(), 5);
    QCOMPARE(controller.events, (QStringList {"change 127.0.0.19 255.0.0.0", message(0, failed), "restore"}));
    QVERIFY(!sensor.isVisible());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(QDir::current().entryList(QDir::Files), QStringList());
}

QTEST_MAIN(TestSensorWindow)
#include "tst_sensorwindow.moc"
