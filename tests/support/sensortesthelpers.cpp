#include "sensortesthelpers.h"

#include "processstate.h"
#include "sensor.h"
#include "testfiles.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {

QString field(Sensor &sensor, const char *name)
{
    const auto *lineEdit = sensor.findChild<QLineEdit *>(QLatin1String(name));
    return lineEdit ? lineEdit->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

} // namespace

SensorTestFixture::SensorTestFixture() = default;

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
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

QStringList fields(Sensor &sensor)
{
    sensor.ensureWindow();
    return {field(sensor, "lineEdit_ip"), field(sensor, "lineEdit_mask"), field(sensor, "lineEdit_gw")};
}

QString readNote(Sensor &sensor)
{
    sensor.ensureWindow();
    const auto *note = sensor.findChild<QLabel *>(QStringLiteral("label_readStatus"));
    return note && !note->isHidden() ? note->text() : QString();
}

void neighbourTableHolds(Sensor &sensor, const QString &neighbourMac)
{
    sensor.setNeighbourLookup([neighbourMac](const QString &, const QString &) { return neighbourMac; });
}
