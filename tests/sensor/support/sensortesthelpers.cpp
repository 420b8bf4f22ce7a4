/*
 * Puts each test in a throwaway working folder and reads back what a Sensor leaves in its files
 * and window. The field readers call ensureWindow first and then look widgets up by object name,
 * so they also work on a form not yet built. An absent widget or file gives a marker text, which
 * makes a comparison fail readably.
 */
#include "sensortesthelpers.h"

#include "sensor.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <unistd.h>

namespace {

QString field(Sensor &sensor, const char *name)
{
    const auto *lineEdit = sensor.findChild<QLineEdit *>(QLatin1String(name));
    return lineEdit ? lineEdit->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

} // namespace

ScopedWorkingFolder::ScopedWorkingFolder()
    : previous(QDir::currentPath())
{
    entered = folder.isValid() && QDir::setCurrent(folder.path());
}

ScopedWorkingFolder::~ScopedWorkingFolder()
{
    // Leave the folder before the members are destroyed, because QTemporaryDir deletes it then.
    QDir::setCurrent(previous);
}

bool ScopedWorkingFolder::isValid() const
{
    return entered;
}

QString ScopedWorkingFolder::path() const
{
    return folder.path();
}

bool runningAsRoot()
{
    return geteuid() == 0;
}

QByteArray storedRecord(const QString &text)
{
#ifdef Q_OS_WIN
    const QByteArray lineEnd("\r\n");
#else
    const QByteArray lineEnd("\n");
#endif
    // The text "ab" becomes "ab \r\n\n" where lines end in a line feed.
    return text.toLatin1() + " \r" + lineEnd + lineEnd;
}

QByteArray fileContent(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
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
    // The lambda holds its own copy, since the sensor calls it after this function has returned.
    sensor.setNeighbourLookup([neighbourMac](const QString &, const QString &) { return neighbourMac; });
}
