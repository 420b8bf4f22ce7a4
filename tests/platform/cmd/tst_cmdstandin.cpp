// The command interpreter stand-in, fed command lines as Netsh feeds them and
// running a program that records its arguments (recordingprogram.cpp).
#include "programrun.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The banner ends in an empty line and the first prompt follows it directly. transcript() compares
// the output byte for byte, so the interpreter has to print exactly this text.
const QByteArray bannerLines = "Miralto command interpreter stand-in [POSIX]\n\n";
const QByteArray notRecognisedText = "' is not recognized as an internal or external command,\n"
                                     "operable program or batch file.\n";

QByteArray quotedRecorder()
{
    return "\"" + QByteArray(RECORDING_PROGRAM) + "\"";
}

} // namespace

// init() gives each data row an empty folder, run() starts the interpreter there with the log's
// path, and recorded() reads back what the recorder wrote. The tests compare that log, the output
// or the errors with literal texts.
class TestCmdStandin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void transcript();
    void commandLines_data();
    void commandLines();
    void controlCharacters_data();
    void controlCharacters();
    void codePage_data();
    void codePage();
    void netshFromOwnFolder();
    void quotedPathWithBlanks();
    void bareNameFromCurrentFolder();
    void notRecognised_data();
    void notRecognised();

private:
    ProgramRun run(const QByteArray &input, const QString &interpreter = QStringLiteral(CMD_STANDIN));
    QByteArray recorded() const;
    QByteArray prompt() const;

    std::unique_ptr<QTemporaryDir> work;
};

void TestCmdStandin::init()
{
    // The recorder appends to its log, so a folder shared by two rows would show the first row's
    // runs in the second.
    work = std::make_unique<QTemporaryDir>();
    QVERIFY(work->isValid());
}

void TestCmdStandin::cleanup()
{
    work.reset();
}

ProgramRun TestCmdStandin::run(const QByteArray &input, const QString &interpreter)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RECORDING_LOG"), work->filePath(QStringLiteral("log.txt")));
    // The recorder's folder on PATH: a bare word must still not find it there.
    const QString recorderFolder = QFileInfo(QStringLiteral(RECORDING_PROGRAM)).absolutePath();
    environment.insert(QStringLiteral("PATH"), recorderFolder + QLatin1Char(':') + environment.value("PATH"));
    // The work folder becomes the interpreter's current folder: prompt() expects its path and
    // bareNameFromCurrentFolder() puts a program there.
    return runProgram(interpreter, QStringList(), input, environment, work->path());
}

// One line for each run of the recorder, in the order of the runs. When a line is refused no log
// is written, and the tests expect an empty array.
QByteArray TestCmdStandin::recorded() const
{
    return readFile(work->filePath(QStringLiteral("log.txt")));
}

QByteArray TestCmdStandin::prompt() const
{
    // The canonical path, since the folder for temporary files may be reached through a symbolic
    // link while a process sees its current folder resolved.
    return QFile::encodeName(QDir(work->path()).canonicalPath()) + ">";
}

void TestCmdStandin::transcript()
{
    const QByteArray recorder = quotedRecorder();
    const ProgramRun result = run(recorder + " a\r\nchcp \r\n");

    // The interpreter echoes each line after its prompt although it reads from a pipe, without the
    // carriage return but with the blank after chcp. The end of the input leaves a last prompt.
    QCOMPARE(result.output,
             bannerLines + prompt() + recorder + " a\nran\n\n" + prompt() + "chcp \nActive code page: 65001\n\n" +
                     prompt());
    QCOMPARE(result.errors, QByteArray());
    QCOMPARE(result.exitCode, 0);
}

void TestCmdStandin::commandLines_data()
{
    // REC stands for the quoted recorder, which commandLines() puts in. The exit code is the
    // interpreter's own, at the end of its input.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("recorded");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("words split at blanks") << QByteArray("REC a  b\tc\r\n") << QByteArray("[a][b][c] stdin:0\n") << 0;
    // Quotes may open in the middle of a word: d"e f"g becomes the one argument de fg, and "" an
    // empty argument that is still passed on.
    QTest::newRow("double quotes group") << QByteArray("REC \"b c\" d\"e f\"g \"\"\r\n")
                                         << QByteArray("[b c][de fg][] stdin:0\n") << 0;
    QTest::newRow("line without carriage return") << QByteArray("REC a\n") << QByteArray("[a] stdin:0\n") << 0;
    QTest::newRow("last line without line feed") << QByteArray("REC a") << QByteArray("[a] stdin:0\n") << 0;
    QTest::newRow("&& after success") << QByteArray("REC one && REC two\r\n")
                                      << QByteArray("[one] stdin:0\n[two] stdin:0\n") << 0;
    QTest::newRow("&& without blanks") << QByteArray("REC one&&REC two\r\n")
                                       << QByteArray("[one] stdin:0\n[two] stdin:0\n") << 0;
    QTest::newRow("&& after failure") << QByteArray("REC fail && REC two\r\n") << QByteArray("[fail] stdin:0\n") << 1;
    QTest::newRow("&& in double quotes") << QByteArray("REC \"a && b\"\r\n") << QByteArray("[a && b] stdin:0\n") << 0;
    // The 0 comes from the second line: a failure neither stops the lines after it nor stays in
    // the interpreter's exit code.
    QTest::newRow("next line after a failure")
            << QByteArray("REC fail\r\nREC next\r\n") << QByteArray("[fail] stdin:0\n[next] stdin:0\n") << 0;
    // Both runs read 0 bytes. Had the first program shared the interpreter's input, it would have
    // swallowed the line with REC two.
    QTest::newRow("programs leave the input alone")
            << QByteArray("REC one\r\n\r\nREC two\r\n") << QByteArray("[one] stdin:0\n[two] stdin:0\n") << 0;
    // A refused line runs no part of itself. The empty log shows that REC a, left of the operator,
    // was not started either.
    QTest::newRow("pipe refused") << QByteArray("REC a | REC b\r\n") << QByteArray() << 1;
    QTest::newRow("redirection refused") << QByteArray("REC a > out.txt\r\n") << QByteArray() << 1;
    QTest::newRow("lone & refused") << QByteArray("REC a & REC b\r\n") << QByteArray() << 1;
    QTest::newRow("dangling &&") << QByteArray("REC a &&\r\n") << QByteArray() << 1;
    // The length is given because the constructor would otherwise stop at the NUL: REC, blank, a,
    // NUL, b and the two bytes of the line end make 9.
    QTest::newRow("NUL refused") << QByteArray("REC a\0b\r\n", 9) << QByteArray() << 1;
    QTest::newRow("bare name not looked up on PATH")
            << QByteArray(QFileInfo(QStringLiteral(RECORDING_PROGRAM)).fileName().toUtf8() + " a\r\n") << QByteArray()
            << 1;
}

void TestCmdStandin::commandLines()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, recorded);
    QFETCH(int, exitCode);

    const ProgramRun result = run(input.replace("REC", quotedRecorder()));
    // this-> picks the method; the fetched column of the same name hides it here.
    QCOMPARE(this->recorded(), recorded);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY(!QFile::exists(work->filePath(QStringLiteral("out.txt"))));
}

void TestCmdStandin::controlCharacters_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("problem");

    QTest::newRow("NUL") << QByteArray("REC a\0b", 8) << QByteArray("a NUL character");
    QTest::newRow("carriage return inside the line") << QByteArray("REC a\rb") << QByteArray("a carriage return");
    QTest::newRow("escape") << QByteArray("REC \x1b[2Ja") << QByteArray("a control character (0x1b)");
    // The literal is split because a hexadecimal escape takes as many digits as follow: written
    // together, \x01b would be the one character 0x1b.
    QTest::newRow("in double quotes") << QByteArray("REC \"a\x01"
                                                    "b\"")
                                      << QByteArray("a control character (0x01)");
    QTest::newRow("delete") << QByteArray("REC a\x7f") << QByteArray("a control character (0x7f)");
    QTest::newRow("in the program's path")
            << QByteArray("\"/bin/true\x02\"") << QByteArray("a control character (0x02)");
}

// A line with a control character is not run: its words would reach the
// program as something else than what was written (cut at a NUL).
void TestCmdStandin::controlCharacters()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, problem);

    line.replace("REC", quotedRecorder());
    // The position is searched after REC is replaced, as it depends on the path's length. A path
    // of 10 bytes takes 12 with its quotes, then come a blank and the a, so the NUL is at index 14
    // and reported as position 15.
    int position = 0;
    // Without the cast, the bytes of a path outside ASCII would be negative where char is signed,
    // and the search would end at them.
    while (position < line.size() && static_cast<unsigned char>(line.at(position)) >= 0x20 &&
           line.at(position) != '\x7f')
        ++position;
    const ProgramRun result = run(line + "\r\n");
    QCOMPARE(recorded(), QByteArray());
    QCOMPARE(result.errors,
             "The command line holds " + problem + " at position " + QByteArray::number(position + 1) +
                     "; it is not run.\n");
    QCOMPARE(result.exitCode, 1);
}

void TestCmdStandin::codePage_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArrayList>("answers");

    QTest::newRow("default") << QByteArray("chcp \r\n") << QByteArrayList {"Active code page: 65001"};
    QTest::newRow("set, then asked") << QByteArray("chcp 850\r\nchcp\r\n")
                                     << QByteArrayList {"Active code page: 850", "Active code page: 850"};
    QTest::newRow("set before &&") << QByteArray("chcp 850 && chcp\r\n")
                                   << QByteArrayList {"Active code page: 850", "Active code page: 850"};
    QTest::newRow("any letter case") << QByteArray("CHCP\r\n") << QByteArrayList {"Active code page: 65001"};
    // abc, 0 and 70000 get no answer line, so five commands give two answers, and the last one
    // shows that 850 is still set.
    QTest::newRow("invalid numbers keep the page")
            << QByteArray("chcp 850\r\nchcp abc\r\nchcp 0\r\nchcp 70000\r\nchcp\r\n")
            << QByteArrayList {"Active code page: 850", "Active code page: 850"};
    QTest::newRow("invalid before &&") << QByteArray("chcp x && chcp\r\n") << QByteArrayList();
}

void TestCmdStandin::codePage()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArrayList, answers);

    QByteArrayList found;
    // An echoed command line begins with the prompt, so the prefix finds the answers alone.
    for (const QByteArray &line : run(input).output.split('\n')) {
        if (line.startsWith("Active code page:"))
            found << line;
    }
    QCOMPARE(found, answers);
}

void TestCmdStandin::netshFromOwnFolder()
{
    // A copy of the interpreter finds the netsh beside it, here the recorder.
    const QString folder = work->filePath(QStringLiteral("stand-ins"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(QStringLiteral(CMD_STANDIN), folder + QLatin1String("/cmd")));
    QVERIFY(QFile::copy(QStringLiteral(RECORDING_PROGRAM), folder + QLatin1String("/netsh")));

    // The second line asks for NETSH in capitals and still starts the file named netsh.
    const ProgramRun result =
            run("netsh -f \"x y.txt\" \r\nNETSH interface ip dump\r\n", folder + QLatin1String("/cmd"));
    QCOMPARE(recorded(), QByteArray("[-f][x y.txt] stdin:0\n[interface][ip][dump] stdin:0\n"));
    QCOMPARE(result.exitCode, 0);
}

void TestCmdStandin::quotedPathWithBlanks()
{
    const QString folder = work->filePath(QStringLiteral("folder with blanks"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(QStringLiteral(RECORDING_PROGRAM), folder + QLatin1String("/recorder")));

    // chcp succeeds, so && goes on to the quoted path, whose blanks must not split it. The blank
    // after -D adds no argument.
    run("chcp 65001 && \"" + QFile::encodeName(folder) + "/recorder\" -D \r\n");
    QCOMPARE(recorded(), QByteArray("[-D] stdin:0\n"));
}

void TestCmdStandin::bareNameFromCurrentFolder()
{
    // As Windows' interpreter: a program in the current folder runs by its bare name.
    QVERIFY(QFile::copy(QStringLiteral(RECORDING_PROGRAM), work->filePath(QStringLiteral("WinDump.exe"))));

    const ProgramRun result = run("chcp 65001 && WinDump.exe -D \r\n");
    QCOMPARE(recorded(), QByteArray("[-D] stdin:0\n"));
    QCOMPARE(result.exitCode, 0);
}

void TestCmdStandin::notRecognised_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("word");

    QTest::newRow("unknown word") << QByteArray("nosuch a\r\n") << QByteArray("nosuch");
    // The message names the whole quoted path, without its quotes and without the argument after
    // it.
    QTest::newRow("missing path") << QByteArray("\"/nonexistent/x y\" a\r\n") << QByteArray("/nonexistent/x y");
}

void TestCmdStandin::notRecognised()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, word);

    const ProgramRun result = run(input);
    QCOMPARE(result.errors, "'" + word + notRecognisedText);
    QCOMPARE(result.exitCode, 1);
}

QTEST_GUILESS_MAIN(TestCmdStandin)
#include "tst_cmdstandin.moc"
