// The window's road under Wine, with the real Qt for Windows: the main window
// and the device window driven by their widgets find the device that the
// capture double announces, read it over Modbus TCP through Wine's sockets and
// a temporary address that the netsh double's script gives the PC, and write
// new parameters to it. scripts/gates/wine.sh runs it in its lab, with the cmd,
// netsh and WinDump doubles in place; elsewhere it skips.
#include "controller.h"
#include "mainwindow.h"
#include "modalcloser.h"
#include "sensorwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {

const QString deviceMac = QStringLiteral("00:11:22:33:44:55");
// The capture double announces the device as soon as its capture starts; the
// read and the write each change the PC's address through netsh first.
constexpr int waitMs = 30000;

void enter(SensorWindow *sensor, const char *name, const QString &text)
{
    auto *edit = sensor->findChild<QLineEdit *>(QLatin1String(name));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

} // namespace

class TestWindowRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scanReadAndWrite();

private:
    QString interfaceName;
};

void TestWindowRoad::initTestCase()
{
    Q_INIT_RESOURCE(images);
    interfaceName = qEnvironmentVariable("MIRALTO_ROAD_INTERFACE");
    if (interfaceName.isEmpty())
        QSKIP("runs in the wine gate's lab only (MIRALTO_ROAD_INTERFACE)");
}

void TestWindowRoad::scanReadAndWrite()
{
    Controller controller;
    MainWindow window(&controller);
    controller.start(QThread::InheritPriority);
    window.show();
    ModalCloser closer;

    // The technician picks the lab's interface with the keyboard and presses SCAN.
    auto *interfaces = window.findChild<QComboBox *>(QStringLiteral("comboBox_NetInterfaceSelector"));
    const int at = interfaces->findText(interfaceName);
    QVERIFY2(at >= 0, qPrintable(interfaceName + QLatin1String(" is not in the interface box")));
    interfaces->setFocus();
    if (interfaces->currentIndex() == at)
        QTest::keyClick(interfaces, at + 1 < interfaces->count() ? Qt::Key_Down : Qt::Key_Up);
    while (interfaces->currentIndex() < at)
        QTest::keyClick(interfaces, Qt::Key_Down);
    while (interfaces->currentIndex() > at)
        QTest::keyClick(interfaces, Qt::Key_Up);
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("pushButton_Scan")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(
            closer.texts().contains(QStringLiteral("INFO: Scanning started, please reboot the device")), waitMs);

    // The announcement lists the device.
    auto *list = window.findChild<QListWidget *>(QStringLiteral("listWidget_ScanResults"));
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, waitMs);
    QVERIFY2(list->item(0)->text().startsWith(QStringLiteral("0 - MAC %1 - IP 192.168.0.10").arg(deviceMac)),
             qPrintable(list->item(0)->text()));

    // CONFIGURE DEVICE reads it through the temporary address.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(0)).center());
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("pushButton_ConfigDevice")), Qt::LeftButton);
    SensorWindow *sensor = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *deviceWindow = qobject_cast<SensorWindow *>(widget); deviceWindow && deviceWindow->isVisible())
            sensor = deviceWindow;
    }
    QVERIFY2(sensor, qPrintable(closer.texts().join(QLatin1Char('\n'))));
    const auto *note = sensor->findChild<QLabel *>(QStringLiteral("label_readStatus"));
    QVERIFY2(sensor->findChild<QLineEdit *>(QStringLiteral("lineEdit_gw"))->text() == QLatin1String("192.168.0.2"),
             qPrintable(note ? note->text() : QString()));

    // Apply writes the new parameters.
    enter(sensor, "lineEdit_ip", QStringLiteral("192.168.0.21"));
    enter(sensor, "lineEdit_mask", QStringLiteral("255.255.255.0"));
    enter(sensor, "lineEdit_gw", QStringLiteral("192.168.0.1"));
    QVERIFY(sensor->findChild<QCheckBox *>(QStringLiteral("checkBox_autoconfig"))->isChecked());
    QTest::mouseClick(sensor->findChild<QPushButton *>(QStringLiteral("pushButton_apply")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(closer.texts().contains(QStringLiteral(
                                     "INFO: Reconfiguration succeded - New IP parameters active after reboot")),
                             waitMs);
    QVERIFY(!sensor->isVisible());
}

QTEST_MAIN(TestWindowRoad)
#include "tst_windowroad.moc"
