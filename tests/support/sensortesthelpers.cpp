/*
 * Gives each device window test a fresh working folder and reads what the window shows by looking
 * its widgets up by object name. The fixture's constructor sets the window factory that windowOf()
 * needs, and with it fields() and readNote(). Qt Test calls init() and cleanup() around each test
 * function.
 */
#include "sensortesthelpers.h"

#include "processstate.h"
#include "sensor.h"
#include "sensorwindow.h"
#include "testfiles.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {

QString field(Sensor &sensor, const char *name)
{
    const auto *lineEdit = windowOf(sensor).findChild<QLineEdit *>(QLatin1String(name));
    return lineEdit ? lineEdit->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

} // namespace

SensorTestFixture::SensorTestFixture()
{
    Sensor::setWindowFactory(SensorWindow::create);
}

// Defined here because unique_ptr needs the complete ScopedWorkingFolder to delete it.
SensorTestFixture::~SensorTestFixture() = default;

void SensorTestFixture::requireRoot()
{
    if (!runningAsRoot())
        QSKIP("a Modbus peer listens on port 502, which needs root");
}

QString SensorTestFixture::workingFolderPath() const
{
    return workingFolder->path();
}

void SensorTestFixture::init()
{
    workingFolder = std::make_unique<ScopedWorkingFolder>();
    QVERIFY(workingFolder->isValid());
}

void SensorTestFixture::cleanup()
{
    workingFolder.reset();
    // Override cursors form a stack and each restore takes off one.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

SensorWindow &windowOf(Sensor &sensor)
{
    SensorWindow *window = SensorWindow::of(&sensor);
    if (!window)
        qFatal("No window factory is set for the device's window");
    return *window;
}

QStringList fields(Sensor &sensor)
{
    return {field(sensor, "lineEdit_ip"), field(sensor, "lineEdit_mask"), field(sensor, "lineEdit_gw")};
}

QString readNote(Sensor &sensor)
{
    // isHidden() rather than !isVisible(): in a window not yet shown, no label is visible.
    const auto *note = windowOf(sensor).findChild<QLabel *>(QStringLiteral("label_readStatus"));
    return note && !note->isHidden() ? note->text() : QString();
}

void neighbourTableHolds(Sensor &sensor, const QString &neighbourMac)
{
    // The lambda keeps its own copy of the address, as it outlives this call.
    sensor.setNeighbourLookup([neighbourMac](const QString &, const QString &) { return neighbourMac; });
}
