// Where Miralto works: the current folder, or, installed for all users, a
// folder of the user's own made on first start; and where the capture
// program is found.
#include "workingfolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Each test plays one start of the program with three temporary folders: the program's own, the
// root of the user's data and the one it was started in. They last for the whole run, so init and
// cleanup put the current folder and the shared files back around each test.
class TestWorkingFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void currentFolderStaysWithoutMarker();
    void installedProgramWorksInUsersFolder();
    void usersFolderThatCannotBeMade();
    void captureProgramFolder();

private:
    // In the program's folder, as the installer puts them beside Miralto.
    QString besideProgram(const QString &name) const { return programFolder.filePath(name); }
    // False if a file cannot be opened or nothing is written, so an empty config counts as a
    // failure.
    bool install(const QByteArray &config);

    QTemporaryDir programFolder;
    QTemporaryDir userData;
    QTemporaryDir started;
    QString originalFolder;
};

void TestWorkingFolder::init()
{
    QVERIFY(programFolder.isValid() && userData.isValid() && started.isValid());
    // On Linux QStandardPaths takes the user's data folder from this variable, which keeps the
    // tests out of the real home folder. It must be set before enter is called.
    qputenv("XDG_DATA_HOME", QFile::encodeName(userData.path()));
    originalFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(started.path()));
}

void TestWorkingFolder::cleanup()
{
    // Leave first: the current folder may be the one removed below.
    QDir::setCurrent(originalFolder);
    for (const QString &name :
         {WorkingFolder::perUserMarker(), QStringLiteral("config.xml"), QStringLiteral("WinDump.exe")})
        QFile::remove(besideProgram(name));
    // Removed so that the next test meets a first start again.
    QDir(userData.path() + QLatin1String("/Miralto")).removeRecursively();
}

bool TestWorkingFolder::install(const QByteArray &config)
{
    // The marker stays empty. Both files are closed and flushed when these objects go out of
    // scope, before the caller goes on to enter.
    QFile marker(besideProgram(WorkingFolder::perUserMarker()));
    QFile example(besideProgram(QStringLiteral("config.xml")));
    return marker.open(QIODevice::WriteOnly) && example.open(QIODevice::WriteOnly) && example.write(config) > 0;
}

void TestWorkingFolder::currentFolderStaysWithoutMarker()
{
    QString error;
    QVERIFY(WorkingFolder::enter(&error, programFolder.path()));
    // The current path comes back with symbolic links resolved, so the expected one is resolved
    // too.
    QCOMPARE(QDir::currentPath(), QDir(started.path()).canonicalPath());
    QVERIFY(!QFile::exists(userData.path() + QLatin1String("/Miralto")));
}

void TestWorkingFolder::installedProgramWorksInUsersFolder()
{
    QVERIFY(install("<macfilter>00:11:22</macfilter>"));
    // Only the existing parent is resolved: canonicalPath gives an empty string for a folder not
    // yet made.
    const QString folder = QDir(userData.path()).canonicalPath() + QLatin1String("/Miralto");
    QString error;
    QVERIFY2(WorkingFolder::enter(&error, programFolder.path()), qPrintable(error));
    QCOMPARE(QDir::currentPath(), folder);
    QFile config(QStringLiteral("config.xml"));
    // Opening for writing as well shows that the user can change the copy.
    QVERIFY(config.open(QIODevice::ReadWrite));
    QCOMPARE(config.readAll(), QByteArray("<macfilter>00:11:22</macfilter>"));

    // The user's own configuration stays at the next start.
    config.resize(0);
    config.write("<macfilter>aa:bb:cc</macfilter>");
    config.close();
    // Back to the starting folder, or the check after the second enter would pass even if it did
    // nothing.
    QVERIFY(QDir::setCurrent(started.path()));
    QVERIFY(WorkingFolder::enter(&error, programFolder.path()));
    QCOMPARE(QDir::currentPath(), folder);
    QFile kept(QStringLiteral("config.xml"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The installed file still says 00:11:22, so a second copy over the user's file would show
    // here.
    QCOMPARE(kept.readAll(), QByteArray("<macfilter>aa:bb:cc</macfilter>"));
}

void TestWorkingFolder::usersFolderThatCannotBeMade()
{
    QVERIFY(install("<macfilter>00:11:22</macfilter>"));
    // A file where the folder should be.
    QFile blocker(userData.path() + QLatin1String("/Miralto"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    QVERIFY(!WorkingFolder::enter(&error, programFolder.path()));
    QVERIFY2(error.contains(QDir::toNativeSeparators(userData.path() + QLatin1String("/Miralto"))), qPrintable(error));
    // A failed enter must leave the current folder as it was.
    QCOMPARE(QDir::currentPath(), QDir(started.path()).canonicalPath());
    // cleanup removes only a folder of this name; the file would stay and block later tests.
    QVERIFY(blocker.remove());
}

void TestWorkingFolder::captureProgramFolder()
{
    // In neither folder: the working folder, where the technician is to put it.
    QCOMPARE(WorkingFolder::captureProgramFolder(programFolder.path()), QDir::currentPath());
    QFile besideIt(besideProgram(QStringLiteral("WinDump.exe")));
    QVERIFY(besideIt.open(QIODevice::WriteOnly));
    besideIt.close();
    QCOMPARE(WorkingFolder::captureProgramFolder(programFolder.path()), programFolder.path());
    // A relative name, so this one lies in the working folder. With a copy in both places, the
    // working folder's wins.
    QFile capture(QStringLiteral("WinDump.exe"));
    QVERIFY(capture.open(QIODevice::WriteOnly));
    capture.close();
    QCOMPARE(WorkingFolder::captureProgramFolder(programFolder.path()), QDir::currentPath());
    QVERIFY(besideIt.remove());
}

// No widgets are used, so the test runs without a display.
QTEST_GUILESS_MAIN(TestWorkingFolder)
#include "tst_workingfolder.moc"
