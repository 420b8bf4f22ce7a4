// Logger, the text file class: every operation on a fresh working folder.
#include "logger.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

#ifdef Q_OS_WIN
// Expected contents are compared as raw bytes, so they must carry the line end that a text file
// gets on the platform running the test.
const QByteArray lineEnd("\r\n");
#else
const QByteArray lineEnd("\n");
#endif

// The marker keeps a missing file apart from an empty one, since both would otherwise compare
// equal to an empty array. The file is opened without text translation, so CR LF stays visible to
// the caller.
QByteArray contentOf(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// Bytes are written untranslated, and the file is closed on return, so a Logger opened afterwards
// sees all of them. A failed check here leaves only this helper: the calling test is marked as
// failed but runs on.
void writeFile(const QString &name, const QByteArray &content)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, so relative file names land
// in a new temporary folder and no test sees another's files.
class TestLogger : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void neverOpenedRefusesEverything();
    void openMissingFileReadOnly();
    void openInWorkingFolderCreatesMissingFile();
    void openInWorkingFolderUsesCurrentDirectory();
    void existsLooksInWorkingFolder();
    void clearThenTwoLines();
    void writeToReadOnlyFileFails();
    void clearTruncatesLongerContent();
    void reopenReplacesFileObject();
    void readAllDeliversLineFeeds();
    void readAllOfResource();
    void renameReplacesExistingFile();
    void renameFollowsTheFile();
    void destructorClosesFile();

private:
    std::unique_ptr<QTemporaryDir> workingFolder;
    QString previousFolder;
};

void TestLogger::init()
{
    // Remembered before the change of folder, as cleanup() has to return there.
    previousFolder = QDir::currentPath();
    workingFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(workingFolder->isValid());
    QVERIFY(QDir::setCurrent(workingFolder->path()));
}

void TestLogger::cleanup()
{
    // The process must leave the folder before it is deleted: Windows does not remove a directory
    // that is some process's current one.
    QDir::setCurrent(previousFolder);
    workingFolder.reset();
}

void TestLogger::neverOpenedRefusesEverything()
{
    Logger logger;
    QString text = QStringLiteral("untouched");
    QVERIFY(!logger.close());
    QVERIFY(!logger.clear());
    QVERIFY(!logger.writeLine(QStringLiteral("line")));
    QVERIFY(!logger.readAll(&text));
    // A refused read leaves the caller's string as it was, instead of emptying it.
    QCOMPARE(text, QStringLiteral("untouched"));
    QVERIFY(!logger.rename(QStringLiteral("new.log")));
    QVERIFY(!QFile::exists(QStringLiteral("new.log")));
}

// A line that does not reach the file is no line written.
void TestLogger::writeToReadOnlyFileFails()
{
    {
        // This first Logger exists only to create the file, because opening for reading does not
        // create one. The end of the scope closes it before the second Logger opens it.
        Logger logger;
        QVERIFY(logger.openInWorkingFolder(QStringLiteral("device.verify")));
    }
    Logger logger;
    QVERIFY(logger.openInWorkingFolder(QStringLiteral("device.verify"), QIODevice::ReadOnly));
    QVERIFY(!logger.writeLine(QStringLiteral("line")));
}

void TestLogger::openMissingFileReadOnly()
{
    Logger logger;
    QVERIFY(!logger.open(QStringLiteral("missing.log"), QIODevice::ReadOnly));
    QVERIFY(!QFile::exists(QStringLiteral("missing.log")));
    // The failed file object is current: operations that need one now succeed.
    QVERIFY(logger.close());
    QString text = QStringLiteral("before");
    // Unlike on a Logger that was never opened, the read succeeds here and overwrites "before"
    // with an empty text.
    QVERIFY(logger.readAll(&text));
    QVERIFY(text.isEmpty());
}

void TestLogger::openInWorkingFolderCreatesMissingFile()
{
    Logger logger;
    QVERIFY(logger.openInWorkingFolder(QStringLiteral("001122aabbcc.log")));
    QVERIFY(logger.close());
    QCOMPARE(contentOf(QStringLiteral("001122aabbcc.log")), QByteArray());
}

void TestLogger::openInWorkingFolderUsesCurrentDirectory()
{
    QVERIFY(QDir().mkdir(QStringLiteral("elsewhere")));
    writeFile(QStringLiteral("elsewhere/config.xml"), "<macfilter>00:11</macfilter>\n");
    // The current directory changes after init(), so this passes only if the folder is looked up
    // when the file is opened.
    QVERIFY(QDir::setCurrent(workingFolder->filePath(QStringLiteral("elsewhere"))));

    Logger logger;
    QVERIFY(logger.openInWorkingFolder(QStringLiteral("config.xml"), QIODevice::ReadOnly));
    QString text;
    QVERIFY(logger.readAll(&text));
    QCOMPARE(text, QStringLiteral("<macfilter>00:11</macfilter>\n"));
}

void TestLogger::existsLooksInWorkingFolder()
{
    QVERIFY(!Logger::exists(QStringLiteral("config.xml")));
    writeFile(QStringLiteral("config.xml"), "x");
    QVERIFY(Logger::exists(QStringLiteral("config.xml")));
    QVERIFY(QDir().mkdir(QStringLiteral("sub")));
    QVERIFY(QDir::setCurrent(workingFolder->filePath(QStringLiteral("sub"))));
    // The file still lies one level up, so the answer also shows that parent folders are not
    // searched.
    QVERIFY(!Logger::exists(QStringLiteral("config.xml")));
}

void TestLogger::clearThenTwoLines()
{
    Logger logger;
    QVERIFY(logger.openInWorkingFolder(QStringLiteral("device.log")));
    QVERIFY(logger.clear());
    QVERIFY(logger.writeLine(QStringLiteral("00:11:22:aa:bb:cc 192.168.0.10 255.255.255.0 192.168.0.1")));
    QVERIFY(logger.writeLine(QStringLiteral("second")));
    QVERIFY(logger.close());
    QCOMPARE(contentOf(QStringLiteral("device.log")),
             "00:11:22:aa:bb:cc 192.168.0.10 255.255.255.0 192.168.0.1" + lineEnd + "second" + lineEnd);
}

void TestLogger::clearTruncatesLongerContent()
{
    // The old record is longer than the new one on purpose: if clear() only went back to the
    // start, the rest of the old text would follow "short".
    writeFile(QStringLiteral("device.log"), "a much longer previous record" + lineEnd + "and more" + lineEnd);
    Logger logger;
    QVERIFY(logger.openInWorkingFolder(QStringLiteral("device.log")));
    QVERIFY(logger.clear());
    QVERIFY(logger.writeLine(QStringLiteral("short")));
    QVERIFY(logger.close());
    QCOMPARE(contentOf(QStringLiteral("device.log")), "short" + lineEnd);
}

void TestLogger::reopenReplacesFileObject()
{
    Logger logger;
    QVERIFY(logger.openInWorkingFolder(QStringLiteral("first.log")));
    // There is no close() in between: opening again must itself let go of first.log, which stays
    // empty because the line goes to the second file.
    QVERIFY(logger.openInWorkingFolder(QStringLiteral("second.log")));
    QVERIFY(logger.writeLine(QStringLiteral("line")));
    QVERIFY(logger.close());
    QCOMPARE(contentOf(QStringLiteral("first.log")), QByteArray());
    QCOMPARE(contentOf(QStringLiteral("second.log")), "line" + lineEnd);
    // The replaced file object went with its replacement: only one QFile child remains.
    QCOMPARE(logger.findChildren<QFile *>().size(), 1);
}

void TestLogger::readAllDeliversLineFeeds()
{
    writeFile(QStringLiteral("windows.log"), "one\r\ntwo\r\n");
    Logger logger;
    // open() gets the full path here, while openInWorkingFolder() is given a bare name.
    QVERIFY(logger.open(workingFolder->filePath(QStringLiteral("windows.log")), QIODevice::ReadOnly));
    QString text;
    QVERIFY(logger.readAll(&text));
    // Each CR LF arrives as a single line feed on every platform: the 10 bytes on disk become 8
    // characters.
    QCOMPARE(text, QStringLiteral("one\ntwo\n"));
}

void TestLogger::readAllOfResource()
{
    // The resource itself holds CR LF line ends.
    QCOMPARE(contentOf(QStringLiteral(":/test/crlf.txt")), QByteArray("first line\r\nsecond line\r\n"));

    Logger logger;
    QVERIFY(logger.open(QStringLiteral(":/test/crlf.txt"), QIODevice::ReadOnly));
    QString text;
    QVERIFY(logger.readAll(&text));
    QCOMPARE(text, QStringLiteral("first line\nsecond line\n"));
    QVERIFY(logger.close());
}

void TestLogger::renameReplacesExistingFile()
{
    writeFile(QStringLiteral("001122aabbcc.log"), "new" + lineEnd);
    writeFile(QStringLiteral("001122aabbcc.bak"), "old backup" + lineEnd);

    Logger logger;
    QVERIFY(logger.openInWorkingFolder(QStringLiteral("001122aabbcc.log")));
    // QFile::rename() refuses a target that exists, so Logger has to deal with the old backup
    // itself. The file is still open in the Logger when the rename is asked for.
    QVERIFY(logger.rename(QStringLiteral("001122aabbcc.bak")));

    QVERIFY(!QFile::exists(QStringLiteral("001122aabbcc.log")));
    QCOMPARE(contentOf(QStringLiteral("001122aabbcc.bak")), "new" + lineEnd);
}

void TestLogger::renameFollowsTheFile()
{
    writeFile(QStringLiteral("a.log"), "content" + lineEnd);
    Logger logger;
    QVERIFY(logger.openInWorkingFolder(QStringLiteral("a.log")));
    QVERIFY(logger.rename(QStringLiteral("b.log")));
    // The file object now names b.log, so a second rename moves b.log.
    QVERIFY(logger.rename(QStringLiteral("c.log")));
    QVERIFY(!QFile::exists(QStringLiteral("a.log")));
    QVERIFY(!QFile::exists(QStringLiteral("b.log")));
    QCOMPARE(contentOf(QStringLiteral("c.log")), "content" + lineEnd);
}

void TestLogger::destructorClosesFile()
{
    // A QPointer turns null when its object is deleted, so it can be examined after the Logger has
    // gone, where a plain pointer would dangle.
    QPointer<QFile> file;
    {
        Logger logger;
        QVERIFY(logger.openInWorkingFolder(QStringLiteral("device.log")));
        // The file object is found as a child of the Logger, and this ownership is what deletes it
        // along with the Logger.
        file = logger.findChild<QFile *>();
        QVERIFY(file && file->isOpen());
    }
    QVERIFY(file.isNull());
    // Nothing holds the file any more: it can be removed at once (also on Windows).
    QVERIFY(QFile::remove(QStringLiteral("device.log")));
}

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
