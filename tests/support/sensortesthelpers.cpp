#include "sensortesthelpers.h"

#include "sensor.h"

#include <QLabel>
#include <QLineEdit>

namespace {

QString field(Sensor &sensor, const char *name)
{
    const auto *lineEdit = sensor.findChild<QLineEdit *>(QLatin1String(name));
    return lineEdit ? lineEdit->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

} // namespace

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
