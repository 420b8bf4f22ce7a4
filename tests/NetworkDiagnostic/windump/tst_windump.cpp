// The capture wrapper against a scripted capture program (tests/support/capture_double.cpp):
// line assembly and store, batched announcements, capture life cycle, a capture
// program that fails or ends by itself, interface selection, and the end of the
// capture program when the wrapper or the whole process ends.
#include "logcapture.h"
#include "messagereceiver.h"
#include "netsh.h"
#include "processstate.h"
#include "testfiles.h"
#include "windump.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <unistd.h>

// Receives the wrapper's announcements in the test's thread, in order.
class EventRecorder : public QObject
{
    Q_OBJECT

public:
    explicit EventRecorder(Windump *windump)
    {
        // The recorder lives in the test's thread while the capture thread emits, so the call is
        // queued: ids grows only while the test runs its event loop, as QTRY_COMPARE and qWaitFor
        // do, and needs no lock.
        connect(windump, &Windump::sigWindumpCaptureEvent, this, &EventRecorder::record);
        // Passing this as the context makes the lambda run in the recorder's thread too; without
        // it the count would be raised in the emitting thread.
        connect(windump, &Windump::sigWindumpCaptureStopped, this, [this] { ++stopped; });
    }

    // What a number means depends on the capture's mode: the id of the newest line for
    // NOTIFY_EACH_LINE, 0 for NOTIFY_ONCE, and the number of lines for NOTIFY_LINE_COUNT.
    QList<int> ids;
    // Goes up when a capture ends without having been stopped, be it a failed start or a program
    // that exits; an end asked for through stopCapture() leaves it alone.
    int stopped = 0;

    // The id of the newest line announced; -1 before the first announcement.
    int newest() const { return ids.isEmpty() ? -1 : ids.constLast(); }

public slots:
    void record(int eventId) { ids.append(eventId); }
};

// Qt Test runs the private slots as tests, with init() before and cleanup() after each data row; a
// slot ending in _data fills the rows of the test it is named after. The tests drive a real
// Windump thread and a real child process, follow them through announcements, log lines and files
// in the folder, and read or set some of the wrapper's members directly.
class TestWindump : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // The log goes last, once the wrappers, which are local to their tests, are gone.
    void cleanupTestCase() { log.reset(); }
    void init();
    void cleanup();

    void setPathFindsProgram();
    void setPathReportsMissingProgram();
    void captureArguments();
    void lineStore_data();
    void lineStore();
    void longLineInManyPieces();
    void storeIsBounded();
    void takeLines();
    void fullStoreWaitsForTheOwner();
    void eachCaptureStartsAfresh();
    void startWhileCapturingIsRefused();
    void stopThenStartBeforeTheThreadNotices();
    void stopWithoutCaptureOnlyLogs();
    void notifyOnce();
    void notifyOnceWithoutOutput();
    void notifyLineCount();
    void saveCaptureWritesTheLines();
    void saveCaptureToUnwritableFile();
    void getLineOutsideTheStore();
    void failedStartIsReported();
    void programEndingByItself_data();
    void programEndingByItself();
    void manyWrappersCreatedAndDestroyed();
    void processExitEndsCaptureProgram();
    void selectInterface_data();
    void selectInterface();
    void selectInterfaceWithoutInterpreter();
    void numberLookedUpAtEachStart_data();
    void numberLookedUpAtEachStart();
    void selectInterfaceInAnyFolder();

private:
    int logCount(const QString &line) const { return log->lines().count(line); }
    int finishedCaptures() const;
    QString script(const QString &name, const QStringList &steps);
    void configure(Windump &windump, int interfaceNumber);
    void startIdle(Windump &windump);
    qint64 waitForPid(const QString &scriptPath);
    void releaseStep(const QString &name);
    static QByteArray lineOf(Windump &windump, int index);
    static QStringList readLinesOf(const QString &path);

    // Shared by the whole run but cleared by init(), so the counts in a test start from zero.
    std::unique_ptr<LogCapture> log;
    // New for each test: holds the capture program's link, the scripts, and the files the program
    // leaves beside them.
    std::unique_ptr<QTemporaryDir> folder;
};

// One capture for the whole run: capture threads may log until their wrapper is gone.
void TestWindump::initTestCase()
{
    log = std::make_unique<LogCapture>();
}

void TestWindump::init()
{
    log->clear();
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    // The wrapper looks for a program named WinDump.exe in its folder, so the scripted program is
    // linked under that name.
    QVERIFY(QFile::link(QStringLiteral(CAPTURE_DOUBLE), folder->filePath(QStringLiteral("WinDump.exe"))));
}

// No warning from Qt either, for instance about an object used from the wrong thread.
void TestWindump::cleanup()
{
    // The folder is removed before the check because a failing QCOMPARE returns at once.
    folder.reset();
    QCOMPARE(log->warnings(), QStringList());
}

// The end of a capture logs one of these two lines, also when no file was given, so the sum tells
// how many captures have ended whether or not saving worked.
int TestWindump::finishedCaptures() const
{
    return logCount(QStringLiteral("[WINDUMP] Capture saved !")) +
            logCount(QStringLiteral("[WINDUMP] Capture not saved !"));
}

// Writes the steps one a line and returns the path, which the tests pass as the capture filter:
// the scripted program gets it as its last argument and leaves its .pid and .args files beside it.
// A script without an exit step keeps the program running until the capture is stopped. The path
// is empty when the file cannot be written.
QString TestWindump::script(const QString &name, const QStringList &steps)
{
    QString path = folder->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(steps.join(QLatin1Char('\n')).toUtf8() + '\n');
    return path;
}

// Stands in for a successful interface selection (tested on its own below).
void TestWindump::configure(Windump &windump, int interfaceNumber)
{
    // A failure here returns from this helper only; the test is marked as failed, but its caller
    // goes on.
    QVERIFY(windump.setPath(folder->path()));
    // The capture thread waits on settingsChanged under this mutex, so the number is changed with
    // the lock held and the thread is then woken to look again. Any number but 0 counts as a
    // selection.
    const QMutexLocker lock(&windump.settingsMutex);
    windump.interfaceNumber = interfaceNumber;
    windump.settingsChanged.wakeAll();
}

// Configured and started: the capture thread waits for a capture.
void TestWindump::startIdle(Windump &windump)
{
    configure(windump, 1);
    windump.start();
}

// The capture program's process id, once it has started; 0 if it never does.
qint64 TestWindump::waitForPid(const QString &scriptPath)
{
    // The process id file appears beside the script, so a script name used twice in one folder
    // would find the file of the earlier run.
    QFile pidFile(scriptPath + QLatin1String(".pid"));
    // qWaitFor keeps the event loop going, so queued announcements reach an EventRecorder during
    // this wait.
    if (!QTest::qWaitFor([&] { return pidFile.exists(); }, 10000) || !pidFile.open(QIODevice::ReadOnly))
        return 0;
    // Text that is not a number also gives 0, so a caller's check for more than 0 covers this
    // failure as well.
    return pidFile.readAll().trimmed().toLongLong();
}

// A script's "await NAME" step holds the program until a file of that name exists in the folder;
// opening it for writing creates it, and its content does not matter.
void TestWindump::releaseStep(const QString &name)
{
    QFile step(folder->filePath(name));
    QVERIFY(step.open(QIODevice::WriteOnly));
}

QByteArray TestWindump::lineOf(Windump &windump, int index)
{
    // getLine() leaves its target alone when it has no such line, so the marker survives and a
    // line that is not there differs from an empty one, which is stored as a single line feed.
    QByteArray stored("(none)");
    windump.getLine(index, &stored);
    return stored;
}

QStringList TestWindump::readLinesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    // Empty parts are skipped so that the line feed at the end of the file does not add an empty
    // last entry.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestWindump::setPathFindsProgram()
{
    Windump windump;
    QVERIFY(windump.setPath(folder->path()));
    QCOMPARE(logCount(QStringLiteral("[WINDUMP] Set path : \"%1\"").arg(folder->path())), 1);
}

void TestWindump::setPathReportsMissingProgram()
{
    MessageReceiver owner;
    Windump windump(&owner);
    const QString empty = folder->filePath(QStringLiteral("empty"));
    QVERIFY(QDir().mkdir(empty));
    QVERIFY(!windump.setPath(empty));
    QCOMPARE(owner.messages.size(), 1);
    QCOMPARE(owner.messages.at(0).first, 0);
    QCOMPARE(owner.messages.at(0).second, QStringLiteral("Windump not found at ") + empty);
    QCOMPARE(logCount(QStringLiteral("[WINDUMP] Invalid path : \"%1\"").arg(empty)), 1);

    // The folder kept before stays the program folder.
    QVERIFY(windump.setPath(folder->path()));
    QVERIFY(!windump.setPath(empty));
    QCOMPARE(windump.programPath(), folder->filePath(QStringLiteral("WinDump.exe")));
}

void TestWindump::captureArguments()
{
    Windump windump;
    configure(windump, 12);
    windump.start();
    // No steps are needed: the program records its arguments in the .args file before it follows
    // the script.
    const QString filter = script(QStringLiteral("args"), {});
    QVERIFY(windump.startCapture(nullptr, filter, Windump::NOTIFY_EACH_LINE));
    QVERIFY(waitForPid(filter) > 0);
    // The interface option and its number travel as one argument, "-i 12", and the filter comes
    // last. A number of two digits shows that it is passed whole.
    const QStringList expected {QStringLiteral("-e"),    QStringLiteral("-vv"), QStringLiteral("-n"),
                                QStringLiteral("-i 12"), QStringLiteral("-l"),  filter};
    QCOMPARE(readLinesOf(filter + QLatin1String(".args")), expected);
}

void TestWindump::lineStore_data()
{
    // Each chunk is written in one go; its doubled backslashes reach the script as the two
    // characters \n or \r, which the program turns into the control character. newestAfterChunk
    // holds the newest id expected after each chunk, -1 while no line is complete, and needs as
    // many entries as there are chunks.
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QList<int>>("newestAfterChunk");
    QTest::addColumn<QList<QByteArray>>("expected");

    // The limit counts the line without its line feed: exactly maxLineLength characters are kept,
    // one more is too long.
    const QString longest(Windump::maxLineLength, QLatin1Char('x'));
    QTest::newRow("two lines in one chunk, one announcement")
            << QStringList {"A\\nB\\n"} << QList<int> {1} << QList<QByteArray> {"A\n", "B\n"};
    QTest::newRow("chunk ends inside a line")
            << QStringList {"A\\nB", "Z\\n"} << QList<int> {0, 1} << QList<QByteArray> {"A\n", "BZ\n"};
    QTest::newRow("line in three chunks") << QStringList {"arp who", "-has 1", ".2.3.4\\n"} << QList<int> {-1, -1, 0}
                                          << QList<QByteArray> {"arp who-has 1.2.3.4\n"};
    QTest::newRow("carriage returns dropped")
            << QStringList {"A\\r\\nB\\r\\n"} << QList<int> {1} << QList<QByteArray> {"A\n", "B\n"};
    QTest::newRow("empty lines kept") << QStringList {"\\n\\nC\\n"} << QList<int> {2}
                                      << QList<QByteArray> {"\n", "\n", "C\n"};
    QTest::newRow("line of the longest length kept")
            << QStringList {longest + "\\n"} << QList<int> {0} << QList<QByteArray> {longest.toUtf8() + '\n'};
    QTest::newRow("longer line dropped, the next kept")
            << QStringList {longest, "x\\nA\\n"} << QList<int> {-1, 0} << QList<QByteArray> {"A\n"};
}

void TestWindump::lineStore()
{
    QFETCH(QStringList, chunks);
    QFETCH(QList<int>, newestAfterChunk);
    QFETCH(QList<QByteArray>, expected);

    QStringList steps;
    // The await after each write keeps the next chunk back until the test has checked this one;
    // otherwise two chunks could arrive in a single read.
    for (int i = 0; i < chunks.size(); ++i)
        steps << QLatin1String("write ") + chunks.at(i) << QStringLiteral("await go%1").arg(i);
    Windump windump;
    // Connected before the thread starts, so no announcement can be missed.
    EventRecorder events(&windump);
    startIdle(windump);
    const QString capture = script(QStringLiteral("chunks"), steps);
    QVERIFY(windump.startCapture(nullptr, capture, Windump::NOTIFY_EACH_LINE));
    QVERIFY(waitForPid(capture) > 0);

    for (int i = 0; i < chunks.size(); ++i) {
        QTRY_COMPARE(events.newest(), newestAfterChunk.at(i));
        // One announcement a read at most, however many lines it brought.
        QVERIFY2(events.ids.size() <= i + 1, qPrintable(QString::number(events.ids.size())));
        releaseStep(QStringLiteral("go%1").arg(i));
    }
    // The lines of the last chunk may come in more than one read.
    QTRY_COMPARE(lineOf(windump, expected.size() - 1), expected.constLast());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(lineOf(windump, i), expected.at(i));
    // One past the last expected line there must be nothing, which also shows that a dropped line
    // leaves no entry.
    QCOMPARE(lineOf(windump, expected.size()), QByteArray("(none)"));
    const int dropped =
            logCount(QStringLiteral("[WINDUMP] Line longer than %1 bytes dropped").arg(Windump::maxLineLength));
    // The row's name decides the count, so renaming that row means changing it here too.
    QCOMPARE(dropped, QTest::currentDataTag() == QByteArray("longer line dropped, the next kept") ? 1 : 0);
}

// A line without a line feed that arrives in thousands of pieces is dropped
// once it passes the limit, in time linear in its length.
void TestWindump::longLineInManyPieces()
{
    Windump windump;
    EventRecorder events(&windump);
    startIdle(windump);
    const QString piece(64, QLatin1Char('y'));
    const QString capture = script(QStringLiteral("long"),
                                   {QStringLiteral("repeat 1000000 ") + piece, QStringLiteral("write \\nA\\n")});
    QVERIFY(windump.startCapture(nullptr, capture, Windump::NOTIFY_EACH_LINE));
    // Far more output than in the other tests, hence a minute in place of the usual five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(events.newest(), 0, 60000);
    QCOMPARE(lineOf(windump, 0), QByteArray("A\n"));
    // The drop is logged once for the line, not once for each piece that came after the limit.
    QCOMPARE(logCount(QStringLiteral("[WINDUMP] Line longer than %1 bytes dropped").arg(Windump::maxLineLength)), 1);
}

// Lines the owner does not take are kept up to the store's limit only; they
// are still counted.
void TestWindump::storeIsBounded()
{
    Windump windump;
    EventRecorder events(&windump);
    // Set before the thread starts, so the capture thread sees the small limit from its first line
    // on.
    windump.storeLimit = 1000;
    startIdle(windump);
    const QString capture = script(QStringLiteral("flood"), {QStringLiteral("flood 5000 0123456789")});
    QVERIFY(windump.startCapture(nullptr, capture, Windump::NOTIFY_LINE_COUNT));
    // Counting goes on past a full store: 5000 lines counted, though 90 x 11 = 990 bytes are kept
    // and a 91st line would make 1001.
    QTRY_COMPARE(windump.lineCount(), 5000);
    // 90 lines of 11 bytes fit into 1000 bytes.
    QCOMPARE(lineOf(windump, 89), QByteArray("0123456789\n"));
    QCOMPARE(lineOf(windump, 90), QByteArray("(none)"));
    // Logged once for the capture, although 4910 lines were turned away.
    QCOMPARE(logCount(QStringLiteral("[WINDUMP] Line store full, further lines not kept : 1000 bytes")), 1);
    windump.stopCapture();
    QTRY_COMPARE(events.ids, QList<int> {5000});
}

// An owner that takes its lines gets every one of them, in order, however
// small the store: the capture waits for the owner when the store is full.
void TestWindump::fullStoreWaitsForTheOwner()
{
    Windump windump;
    windump.storeLimit = 1000;
    QList<QByteArray> taken;
    // Runs in the test's thread through the event loop, so the store empties only while
    // QTRY_COMPARE waits below. The count asked for is far above 3000, so a call takes whatever is
    // stored.
    connect(&windump, &Windump::sigWindumpCaptureEvent, this, [&] { taken += windump.takeLines(1000000); });
    startIdle(windump);
    QVERIFY(windump.startCapture(nullptr, script(QStringLiteral("flood"), {QStringLiteral("announce 3000 1")}),
                                 Windump::NOTIFY_EACH_LINE));
    QTRY_COMPARE(taken.size(), 3000);
    for (int device = 1; device <= 3000; device += 997)
        QVERIFY2(taken.at(device - 1)
                         .contains(QStringLiteral("tell 10.0.%1.%2\n").arg(device / 256).arg(device % 256).toUtf8()),
                 taken.at(device - 1).constData());
    QCOMPARE(logCount(QStringLiteral("[WINDUMP] Line store full, further lines not kept : 1000 bytes")), 0);
}

void TestWindump::takeLines()
{
    Windump windump;
    EventRecorder events(&windump);
    startIdle(windump);
    QVERIFY(windump.startCapture(nullptr, script(QStringLiteral("take"), {"write A\\nB\\nC\\n"}),
                                 Windump::NOTIFY_EACH_LINE));
    QTRY_COMPARE(events.newest(), 2);
    // The parentheses around the expected list keep the macro from splitting it at its comma.
    QCOMPARE(windump.takeLines(2), (QList<QByteArray> {"A\n", "B\n"}));
    // Taken lines are gone; the ids of the others stay.
    QCOMPARE(lineOf(windump, 0), QByteArray("(none)"));
    QCOMPARE(lineOf(windump, 2), QByteArray("C\n"));
    // Asking for more lines than are stored returns those there are, and an empty store gives an
    // empty list without waiting.
    QCOMPARE(windump.takeLines(10), QList<QByteArray> {"C\n"});
    QCOMPARE(windump.takeLines(10), QList<QByteArray> {});
}

// Ids start at 0 again with every capture, and the unfinished end of one
// capture is kept as its last line, never joined to the first line of the next.
void TestWindump::eachCaptureStartsAfresh()
{
    Windump windump;
    EventRecorder events(&windump);
    startIdle(windump);

    const QString first = script(QStringLiteral("first"), {"write X\\nY\\nPART"});
    QVERIFY(windump.startCapture(nullptr, first, Windump::NOTIFY_EACH_LINE));
    QTRY_COMPARE(events.newest(), 1);
    const qint64 firstPid = waitForPid(first);
    QVERIFY(firstPid > 0);
    windump.stopCapture();
    QTRY_COMPARE(finishedCaptures(), 1);
    QTRY_VERIFY(processEnded(firstPid));
    QTRY_COMPARE(events.newest(), 2);
    QCOMPARE(lineOf(windump, 2), QByteArray("PART"));

    // Cleared only after the last announcement of the first capture has come in, so the exact
    // comparison below sees the second capture alone.
    events.ids.clear();
    const QString second = script(QStringLiteral("second"), {"write P\\n"});
    QVERIFY(windump.startCapture(nullptr, second, Windump::NOTIFY_EACH_LINE));
    QTRY_COMPARE(events.ids, QList<int> {0});
    QCOMPARE(lineOf(windump, 0), QByteArray("P\n"));
    QCOMPARE(lineOf(windump, 1), QByteArray("(none)"));
}

void TestWindump::startWhileCapturingIsRefused()
{
    Windump windump;
    startIdle(windump);
    const QString first = script(QStringLiteral("first"), {});
    QVERIFY(windump.startCapture(nullptr, first, Windump::NOTIFY_EACH_LINE));
    QVERIFY(waitForPid(first) > 0);

    QVERIFY(!windump.startCapture(nullptr, QStringLiteral("arp"), Windump::NOTIFY_LINE_COUNT));
    // The refused call must leave the running capture's settings as they were: neither its filter
    // nor its mode may slip in.
    QCOMPARE(windump.pending.filter, first);
    QCOMPARE(windump.pending.mode, Windump::NOTIFY_EACH_LINE);
}

// The capture thread is held inside an announcement while the owner stops and
// starts again: the old capture still ends, and the new one begins with its
// own settings and an empty store.
void TestWindump::stopThenStartBeforeTheThreadNotices()
{
    Windump windump;
    EventRecorder events(&windump);
    // held tells the test that the capture thread is inside the announcement; resume lets that
    // thread go on.
    QSemaphore held;
    QSemaphore resume;
    // A direct connection runs the lambda in the capture thread that emits, so acquire() blocks
    // that thread and leaves the test's free to stop and start.
    connect(
            &windump, &Windump::sigWindumpCaptureEvent, &windump,
            [&](int eventId) {
                // Blocks the first announcement only. It raises held from 0 to 1, the test takes
                // that back to 0 and then releases one itself; the second capture also announces
                // id 0, but finds 1 available and passes.
                if (eventId == 0 && held.available() == 0) {
                    held.release();
                    resume.acquire();
                }
            },
            Qt::DirectConnection);
    startIdle(windump);

    const QString first = script(QStringLiteral("first"), {"write A\\n"});
    QVERIFY(windump.startCapture(nullptr, first, Windump::NOTIFY_EACH_LINE));
    QVERIFY(held.tryAcquire(1, 10000));
    held.release(); // only the first announcement is held
    // Both calls are made while the capture thread is blocked, so by the time it can look, the
    // stop and the new start have already happened.
    windump.stopCapture();
    const QString second = script(QStringLiteral("second"), {"write S\\n"});
    QVERIFY(windump.startCapture(nullptr, second, Windump::NOTIFY_EACH_LINE));
    resume.release();

    QTRY_COMPARE(finishedCaptures(), 1);
    QTRY_VERIFY(processEnded(waitForPid(first)));
    QVERIFY(waitForPid(second) > 0);
    QTRY_COMPARE(lineOf(windump, 0), QByteArray("S\n"));
    // The new capture is still on, and the old one's end, having been asked for, was not announced
    // as a stop.
    QVERIFY(windump.running);
    QCOMPARE(events.stopped, 0);
}

void TestWindump::stopWithoutCaptureOnlyLogs()
{
    Windump windump;
    startIdle(windump);
    windump.stopCapture();
    QCOMPARE(logCount(QStringLiteral("[WINDUMP] Stop Capture !")), 1);
    QVERIFY(!windump.running);
    // Still idle: a capture starts as usual afterwards.
    const QString capture = script(QStringLiteral("capture"), {});
    // A process id here shows that the stop made while idle was not kept and applied to this
    // capture.
    QVERIFY(windump.startCapture(nullptr, capture, Windump::NOTIFY_EACH_LINE));
    QVERIFY(waitForPid(capture) > 0);
}

void TestWindump::notifyOnce()
{
    Windump windump;
    EventRecorder events(&windump);
    startIdle(windump);
    // The await puts "C" into a later read, where a second announcement would show if the mode
    // allowed one.
    const QString capture = script(QStringLiteral("once"), {"write A\\nB\\n", "await go", "write C\\n"});
    QVERIFY(windump.startCapture(nullptr, capture, Windump::NOTIFY_ONCE));
    // The single announcement carries 0 even though the first read brought two lines;
    // NOTIFY_EACH_LINE would have given 1.
    QTRY_COMPARE(events.ids, QList<int> {0});
    releaseStep(QStringLiteral("go"));
    QTRY_COMPARE(lineOf(windump, 2), QByteArray("C\n"));
    windump.stopCapture();
    QTRY_COMPARE(finishedCaptures(), 1);
    QCOMPARE(events.ids, QList<int> {0});
}

void TestWindump::notifyOnceWithoutOutput()
{
    Windump windump;
    EventRecorder events(&windump);
    startIdle(windump);
    const QString capture = script(QStringLiteral("silent"), {});
    QVERIFY(windump.startCapture(nullptr, capture, Windump::NOTIFY_ONCE));
    QVERIFY(waitForPid(capture) > 0);
    windump.stopCapture();
    QTRY_COMPARE(finishedCaptures(), 1);
    // With no output the one announcement comes at the end of the capture, still with id 0, so an
    // owner must be ready for getLine(0) to find nothing.
    QTRY_COMPARE(events.ids, QList<int> {0});
    QCOMPARE(lineOf(windump, 0), QByteArray("(none)"));
}

void TestWindump::notifyLineCount()
{
    Windump windump;
    EventRecorder events(&windump);
    startIdle(windump);
    const QString capture = script(QStringLiteral("count"), {"write A\\nB\\n"});
    QVERIFY(windump.startCapture(nullptr, capture, Windump::NOTIFY_LINE_COUNT));
    QTRY_COMPARE(lineOf(windump, 1), QByteArray("B\n"));
    // Checked once both lines are stored: this mode stays silent while the capture runs.
    QVERIFY(events.ids.isEmpty());
    windump.stopCapture();
    // The announcement at the end is the number of lines, 2, and not the id of the newest line,
    // which is 1.
    QTRY_COMPARE(events.ids, QList<int> {2});
}

void TestWindump::saveCaptureWritesTheLines()
{
    Windump windump;
    startIdle(windump);
    QFile captureFile(folder->filePath(QStringLiteral("capture.txt")));

    QVERIFY(windump.startCapture(&captureFile, script(QStringLiteral("first"), {"write A\\nB"}),
                                 Windump::NOTIFY_EACH_LINE));
    QTRY_COMPARE(lineOf(windump, 0), QByteArray("A\n"));
    windump.stopCapture();
    // The test and the wrapper share one QFile object, so the test opens it only after the log
    // says the saving is done.
    QTRY_COMPARE(logCount(QStringLiteral("[WINDUMP] Capture saved !")), 1);
    QVERIFY(captureFile.open(QIODevice::ReadOnly));
    // The unfinished last line is kept as it came.
    QCOMPARE(captureFile.readAll(), QByteArray("A\nB"));
    // The next capture saves through this same object, and a QFile that is already open cannot be
    // opened again.
    captureFile.close();

    // No file given: the one kept from before is written again.
    QVERIFY(windump.startCapture(nullptr, script(QStringLiteral("second"), {"write C\\n"}), Windump::NOTIFY_EACH_LINE));
    QTRY_COMPARE(lineOf(windump, 0), QByteArray("C\n"));
    windump.stopCapture();
    QTRY_COMPARE(logCount(QStringLiteral("[WINDUMP] Capture saved !")), 2);
    QVERIFY(captureFile.open(QIODevice::ReadOnly));
    // The second capture replaces the file's content; nothing of "A" and "B" is left.
    QCOMPARE(captureFile.readAll(), QByteArray("C\n"));
}

void TestWindump::saveCaptureToUnwritableFile()
{
    Windump windump;
    startIdle(windump);
    // The folder "missing" is not created, and QFile makes no folders, so opening the file fails.
    QFile captureFile(folder->filePath(QStringLiteral("missing/capture.txt")));
    const QString capture = script(QStringLiteral("capture"), {"write A\\n"});
    QVERIFY(windump.startCapture(&captureFile, capture, Windump::NOTIFY_EACH_LINE));
    QTRY_COMPARE(lineOf(windump, 0), QByteArray("A\n"));
    windump.stopCapture();
    QTRY_COMPARE(logCount(QStringLiteral("[WINDUMP] Capture not saved !")), 1);
    // The lines stay in memory until the next capture.
    QCOMPARE(lineOf(windump, 0), QByteArray("A\n"));
}

void TestWindump::getLineOutsideTheStore()
{
    Windump windump;
    startIdle(windump);
    QVERIFY(windump.startCapture(nullptr, script(QStringLiteral("capture"), {"write A\\n"}),
                                 Windump::NOTIFY_EACH_LINE));
    QTRY_COMPARE(lineOf(windump, 0), QByteArray("A\n"));
    // The text must survive the refused calls below; lineOf() relies on this for its "(none)".
    QByteArray untouched("kept");
    QVERIFY(!windump.getLine(-1, &untouched));
    QVERIFY(!windump.getLine(1, &untouched));
    QCOMPARE(untouched, QByteArray("kept"));
    QVERIFY(!windump.getLine(0, nullptr));
}

// A capture program that cannot be started ends the capture with an error
// that says why, once, and a new capture can be asked for at once.
void TestWindump::failedStartIsReported()
{
    // The link has to go first: opening it for writing would write through it into the scripted
    // program itself.
    QVERIFY(QFile::remove(folder->filePath(QStringLiteral("WinDump.exe"))));
    QFile notAProgram(folder->filePath(QStringLiteral("WinDump.exe")));
    QVERIFY(notAProgram.open(QIODevice::WriteOnly));
    notAProgram.write("not a program\n");
    notAProgram.close();
    // Without the execute permission the program cannot start, though setPath() still accepts the
    // file, as configure() checks.
    QVERIFY(notAProgram.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    MessageReceiver owner;
    Windump windump(&owner);
    EventRecorder events(&windump);
    startIdle(windump);
    // The call succeeds all the same: the capture thread starts the program later, and the failure
    // comes back as a message and the stopped signal.
    QVERIFY(windump.startCapture(nullptr, QStringLiteral("arp"), Windump::NOTIFY_EACH_LINE));
    QTRY_COMPARE(events.stopped, 1);
    QTRY_COMPARE(owner.messages.size(), 1);
    QCOMPARE(owner.messages.at(0).first, 0);
    // Only the beginning is compared, because the reason that follows comes from the system.
    QVERIFY2(owner.messages.at(0).second.startsWith(QStringLiteral("The capture program could not be started: ")),
             qPrintable(owner.messages.at(0).second));
    QCOMPARE(logCount(QStringLiteral("[WINDUMP] Start Capture !")), 1);
    QVERIFY(!windump.running);
    QVERIFY(events.ids.isEmpty());
    QVERIFY(windump.startCapture(nullptr, QStringLiteral("arp"), Windump::NOTIFY_EACH_LINE));
    QTRY_COMPARE(events.stopped, 2);
}

void TestWindump::programEndingByItself_data()
{
    // The last step of a row must be "exit N": the test cuts the status for the log line out of
    // it.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("message");

    QTest::newRow("a filter it rejects")
            << QStringList {"error WinDump.exe: can't parse filter expression: syntax error\\n", "exit 1"}
            << "The capture program ended: WinDump.exe: can't parse filter expression: syntax error";
    QTest::newRow("after some lines, without a word")
            << QStringList {"write A\\n", "exit 3"} << "The capture program ended with status 3";
    // Error text from before and after the output is joined into one message without its final
    // line feed; the captured "A" is not part of it.
    QTest::newRow("its last words count")
            << QStringList {"error listening on 1\\n", "write A\\n", "error No such device\\n", "exit 2"}
            << "The capture program ended: listening on 1\nNo such device";
}

// The capture program ends while the capture is wanted: the capture ends as if
// stopped, and the owner hears it, with the program's own words when it gave any.
void TestWindump::programEndingByItself()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, message);

    MessageReceiver owner;
    Windump windump(&owner);
    EventRecorder events(&windump);
    startIdle(windump);
    QVERIFY(windump.startCapture(nullptr, script(QStringLiteral("ends"), steps), Windump::NOTIFY_EACH_LINE));
    QTRY_COMPARE(finishedCaptures(), 1);
    QTRY_COMPARE(events.stopped, 1);
    QTRY_COMPARE(owner.messages, QList<MessageReceiver::Message> {MessageReceiver::Message(0, message)});
    // mid(5) skips "exit ", so "exit 3" gives the status "3".
    QCOMPARE(logCount(QStringLiteral("[WINDUMP] Capture program ended : %1").arg(steps.constLast().mid(5))), 1);
    QVERIFY(!windump.running);
    QCOMPARE(lineOf(windump, 0),
             steps.join(QString()).contains(QLatin1String("write A")) ? QByteArray("A\n") : QByteArray("(none)"));
}

// Destroying a wrapper ends its thread and its capture program, whatever state
// it is in.
void TestWindump::manyWrappersCreatedAndDestroyed()
{
    for (int round = 0; round < 10; ++round) {
        {
            Windump unstarted;
        }
        {
            Windump unconfigured;
            // No folder and no interface are set, so this thread is destroyed while it still waits
            // for its settings.
            unconfigured.start();
        }
        {
            Windump idle;
            startIdle(idle);
        }
        qint64 pid = 0;
        {
            Windump capturing;
            startIdle(capturing);
            // The round in the name keeps waitForPid() from finding the process id of an earlier
            // round.
            const QString capture = script(QStringLiteral("capture%1").arg(round), {"write A\\n"});
            QVERIFY(capturing.startCapture(nullptr, capture, Windump::NOTIFY_EACH_LINE));
            pid = waitForPid(capture);
            QVERIFY(pid > 0);
        }
        // A plain check without waiting: the program must already be gone when the wrapper's
        // destructor returns.
        QVERIFY2(processEnded(pid), qPrintable(QString::number(pid)));
    }
}

// The window ends the process with exit(0) without destroying anything; the
// capture program must not outlive it.
void TestWindump::processExitEndsCaptureProgram()
{
    const QString capture = script(QStringLiteral("exiting"), {"write started\\n"});
    QProcess child;
    // The child's own output shows up in the test's output, which helps when it fails.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral(EXIT_CHILD), {folder->path(), capture});
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    const qint64 pid = waitForPid(capture);
    QVERIFY(pid > 0);
    // The capture program may need a moment to end after its parent has gone, hence the wait of up
    // to five seconds.
    const bool ended = QTest::qWaitFor([pid] { return processEnded(pid); }, 5000);
    // A program that did outlive the child is killed here, so that a failed test leaves no process
    // behind.
    if (!ended)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    QVERIFY2(ended, "the capture program outlived the process");
}

void TestWindump::selectInterface_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("result");
    // The test starts from number 7, so 7 in a row means that the earlier number was kept, and 0
    // that no interface is selected.
    QTest::addColumn<int>("interfaceNumber");

    const QByteArray twelve = "1.eth0 (Ethernet)\n2.any (Pseudo-device)\n3.a\n4.b\n5.c\n6.d\n7.e\n8.f\n9.g\n10.h\n"
                              "11.i\n12.lo (Loopback)\n";
    QTest::newRow("single digit") << QByteArray("1.eth0 (x)\n2.lo (Loopback)\n") << "lo" << true << 2;
    // "lo" stands at 12, behind the entries 1 and 2, so reading a single digit of the number would
    // select another interface.
    QTest::newRow("whole number") << twelve << "lo" << true << 12;
    QTest::newRow("carriage returns") << QByteArray("1.eth0 (x)\r\n3.lo (Loopback)\r\n") << "lo" << true << 3;
    QTest::newRow("unnumbered lines skipped")
            << QByteArray("listing of lo\n.lo\n4.lo (Loopback)\n") << "lo" << true << 4;
    // An entry that names an interface but is not in the listing still succeeds and keeps the
    // earlier number, unlike the last row, where the entry itself names no interface and the
    // number is reset to 0.
    QTest::newRow("no line names it") << QByteArray("1.eth0 (x)\n") << "lo" << true << 7;
    QTest::newRow("longer names are other interfaces")
            << QByteArray("1.lo0 (x)\n2.lo.100 (x)\n3.veth-lo\n4.lo [Up, Running, Loopback]\n") << "lo" << true << 4;
    QTest::newRow("only a longer name") << QByteArray("1.lo0 (x)\n2.lo.100\n") << "lo" << true << 7;
    QTest::newRow("WinPcap device") << QByteArray("1.\\Device\\NPF_lo0 (x)\n2.\\Device\\NPF_lo (x)\n") << "lo" << true
                                    << 2;
    QTest::newRow("entry names no interface") << QByteArray("1.eth0 (x)\n") << "no such interface" << false << 0;
}

void TestWindump::selectInterface()
{
    QFETCH(QByteArray, listing);
    QFETCH(QString, entry);
    QFETCH(bool, result);
    QFETCH(int, interfaceNumber);

    QFile listingFile(folder->filePath(QStringLiteral("listing.txt")));
    QVERIFY(listingFile.open(QIODevice::WriteOnly));
    listingFile.write(listing);
    listingFile.close();
    Netsh::setInterpreterProgram(QStringLiteral(MIRALTO_RUN_DIR "/cmd"));

    Windump windump;
    configure(windump, 7);
    QCOMPARE(windump.selectInterface(entry), result);
    QCOMPARE(int(windump.interfaceNumber), interfaceNumber);
    QCOMPARE(windump.isReady(), interfaceNumber != 0);
    // The selection is logged when the listing gave a number; the rows that keep 7 or fail must
    // not log it.
    QCOMPARE(logCount(QStringLiteral("[WINDUMP] Interface selected : \"%1\"").arg(entry)),
             result && interfaceNumber != 7 ? 1 : 0);
}

void TestWindump::selectInterfaceWithoutInterpreter()
{
    Netsh::setInterpreterProgram(folder->filePath(QStringLiteral("no-interpreter")));
    Windump windump;
    configure(windump, 5);
    // When the listing cannot be run at all, the selection fails but the earlier number 5 stays,
    // in contrast to an entry that names no interface.
    QVERIFY(!windump.selectInterface(QStringLiteral("lo")));
    QCOMPARE(int(windump.interfaceNumber), 5);
    // The interpreter is set for the whole process, so it is put back for the tests that follow.
    Netsh::setInterpreterProgram(QStringLiteral(MIRALTO_RUN_DIR "/cmd"));
}

void TestWindump::numberLookedUpAtEachStart_data()
{
    QTest::addColumn<QByteArray>("listingAtStart");
    // An empty argument marks the row in which the interface has gone and no capture may begin.
    QTest::addColumn<QString>("interfaceArgument");

    QTest::newRow("unchanged") << QByteArray("1.eth0 (x)\n2.lo (Loopback)\n") << "-i 2";
    QTest::newRow("renumbered") << QByteArray("1.lo (Loopback)\n2.eth0 (x)\n") << "-i 1";
    QTest::newRow("gone") << QByteArray("1.eth0 (x)\n") << QString();
}

// The capture program numbers its interfaces anew at every start (a link that
// comes up moves its interface to the front): each capture captures on the
// interface chosen, looked up again, and one that has gone is told.
void TestWindump::numberLookedUpAtEachStart()
{
    QFETCH(QByteArray, listingAtStart);
    QFETCH(QString, interfaceArgument);

    QVERIFY(writeFile(folder->filePath(QStringLiteral("listing.txt")), "1.eth0 (x)\n2.lo (Loopback)\n"));
    Netsh::setInterpreterProgram(QStringLiteral(MIRALTO_RUN_DIR "/cmd"));
    MessageReceiver owner;
    Windump windump(&owner);
    EventRecorder events(&windump);
    // configure() is not used here: it sets a bare number, while the lookup at the start needs an
    // interface chosen by selectInterface().
    QVERIFY(windump.setPath(folder->path()));
    QVERIFY(windump.selectInterface(QStringLiteral("lo")));
    QCOMPARE(int(windump.interfaceNumber), 2);
    windump.start();

    // The listing changes between the selection and the start, so in the "renumbered" row the
    // stored 2 is out of date and the capture must run with "-i 1".
    QVERIFY(writeFile(folder->filePath(QStringLiteral("listing.txt")), listingAtStart));
    const QString filter = script(QStringLiteral("args"), {});
    QVERIFY(windump.startCapture(nullptr, filter, Windump::NOTIFY_EACH_LINE));
    if (interfaceArgument.isEmpty()) {
        QTRY_COMPARE(events.stopped, 1);
        QCOMPARE(owner.messages,
                 QList<MessageReceiver::Message> {MessageReceiver::Message(
                         0,
                         QStringLiteral("The network interface is no longer in the capture "
                                        "program's list of interfaces (was its adapter unplugged?)."))});
        // The program writes its .args file when it runs for a capture, so its absence shows that
        // the capture was given up before that.
        QVERIFY(!QFile::exists(filter + QLatin1String(".args")));
        QVERIFY(!windump.running);
        return;
    }
    QVERIFY(waitForPid(filter) > 0);
    // The fourth argument, after -e, -vv and -n. value() gives an empty string for a list that is
    // too short, so the comparison fails in the ordinary way.
    QCOMPARE(readLinesOf(filter + QLatin1String(".args")).value(3), interfaceArgument);
    QCOMPARE(owner.messages, QList<MessageReceiver::Message> {});
}

// The listing runs the program by its bare name in its own folder: no folder
// name reaches the command text, a double quote in it included.
void TestWindump::selectInterfaceInAnyFolder()
{
    // The name holds a double quote, a space and a letter outside ASCII, each of which could break
    // a command text built from the folder's path.
    const QString quoted = folder->filePath(QStringLiteral("a\"b \u00fc"));
    QVERIFY(QDir().mkdir(quoted));
    QVERIFY(QFile::copy(QStringLiteral(CAPTURE_DOUBLE), quoted + QLatin1String("/WinDump.exe")));
    // The listing lies beside the program because the program reads it from the folder it is run
    // in.
    QVERIFY(writeFile(quoted + QLatin1String("/listing.txt"), "1.eth0 (x)\n2.lo (Loopback)\n"));
    Netsh::setInterpreterProgram(QStringLiteral(MIRALTO_RUN_DIR "/cmd"));

    Windump windump;
    QVERIFY(windump.setPath(quoted));
    QVERIFY(windump.selectInterface(QStringLiteral("lo")));
    QCOMPARE(int(windump.interfaceNumber), 2);
}

// Supplies main() with an application object, whose event loop the queued announcements need. The
// moc file is included below because the Q_OBJECT classes are declared in this source file and not
// in a header.
QTEST_MAIN(TestWindump)
#include "tst_windump.moc"
