#ifndef WORKINGFOLDER_H
#define WORKINGFOLDER_H

#include <QCoreApplication>
#include <QString>

// Where Miralto works. It reads and writes every file by a bare name in its
// current folder (config.xml, restore.txt, the device logs); the programs it
// brings along (the capture program, the translations) may also lie beside it.
class WorkingFolder
{
    Q_DECLARE_TR_FUNCTIONS(WorkingFolder)

public:
    // The file whose presence beside the program says that the program is
    // installed for all users (the Windows installer writes it): it then works
    // in a folder of the user's own, since the installation folder is not the
    // user's to write, and an elevated and a normal run must see the same files.
    static QString perUserMarker() { return QStringLiteral("per-user-working-folder"); }

    // Makes the user's own folder (%LOCALAPPDATA%\Miralto on Windows), with a
    // copy of the program's config.xml on first start, and makes it current,
    // when the marker lies in the program's folder; otherwise the current
    // folder stays. False, with the reason in error, when the folder cannot be
    // made or entered.
    static bool enter(QString *error, const QString &programFolder = QCoreApplication::applicationDirPath());

    // The folder of the capture program WinDump.exe: the current folder when
    // it lies there, else the program's own when it lies there; the current
    // folder, where the technician is to put it, when it lies in neither.
    static QString captureProgramFolder(const QString &programFolder = QCoreApplication::applicationDirPath());
};

#endif // WORKINGFOLDER_H
