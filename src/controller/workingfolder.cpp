/*
 * Decides which folder the program works in and where its capture program is looked for. Entering
 * changes the current folder of the whole process, so it has to come before files are opened by
 * bare name and before the capture folder is looked up.
 */
#include "workingfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

bool WorkingFolder::enter(QString *error, const QString &programFolder)
{
    const QDir program(programFolder);
    if (!program.exists(perUserMarker()))
        return true;
    // The generic location carries no application name, so the folder's own is appended.
    const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/Miralto");
    const QString config = QStringLiteral("config.xml");
    if (!QDir().mkpath(folder) || !QDir::setCurrent(folder)) {
        *error = tr("Miralto cannot work in its folder %1: it cannot be made or entered.")
                         .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    // The installed example on first start; later the user's own stays.
    if (!QFileInfo::exists(config) && program.exists(config) && !QFile::copy(program.filePath(config), config)) {
        *error = tr("Miralto cannot write in its folder %1.").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    return true;
}

QString WorkingFolder::captureProgramFolder(const QString &programFolder)
{
    const QString program = QStringLiteral("/WinDump.exe");
    const QString current = QDir::currentPath();
    return !QFileInfo::exists(current + program) && QFileInfo::exists(programFolder + program) ? programFolder
                                                                                               : current;
}
