// Netsh against a fake command interpreter that records what it is sent and
// answers from files prepared here (see fakeinterpreter.cpp).
#include "logcapture.h"
#include "netsh.h"
#include "netshoutput.h"
#include "processstate.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <memory>

namespace {

// The expected scripts below spell these three values out as literal bytes, so changing one here
// means changing those literals too.
const QString lan = QStringLiteral("LAN");
const QString pcAddress = QStringLiteral("10.1.1.17");
const QString deviceMask = QStringLiteral("255.255.255.0");

// What the interpreter prints for "chcp": banner, echo, answer, next prompt.
QByteArray chcpAnswer(const QByteArray &codePageLine)
{
    // The banner's "10.0.19045" puts digits in front of the echoed command. Code that took the
    // first number would find 10; the wanted number, such as 850, comes only after the word
    // "chcp".
    return "Interpreter [Version 10.0.19045]\r\n\r\nC:\\work>chcp \r\n" + codePageLine + "\r\n\r\nC:\\work>";
}

// The word "dhcp" occurs nowhere in this dump, and the interface's own line says source=static, so
// a restore script made from it holds no line that turns DHCP back on.
const QByteArray staticLanDump = "pushd interface ip\r\n\r\n"
                                 "set address name=\"LAN\" source=static address=10.0.0.5 mask=255.255.255.0\r\n"
                                 "\r\npopd\r\n";
const QByteArray dhcpLanDump = "pushd interface ip\r\n\r\nset address name=\"LAN\" source=dhcp\r\n\r\npopd\r\n";

// netsh as the interpreter is told to run it: on Windows by its full path in
// the system folder, never by a name the working folder could answer.
QByteArray netshWord()
{
#ifdef Q_OS_WIN
    // The quotes are part of the command word, since the system folder's path may hold blanks.
    // With SystemRoot at C:\Windows the word becomes "C:\Windows\system32\netsh.exe" including its
    // quotes; toNativeSeparators turns the forward slashes round.
    return '"' +
            QDir::toNativeSeparators(qEnvironmentVariable("SystemRoot") + QLatin1String("/system32/netsh.exe"))
                    .toLatin1() +
            '"';
#else
    return "netsh";
#endif
}

} // namespace

// Each test prepares numbered answers, calls Netsh and then compares the recorded input, the
// script files and the log. QtTest calls init() and cleanup() around each data row, so run numbers
// start at 1 again for every row, and a row cannot see the files of the one before it.
class TestNetsh : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void scripts_data();
    void scripts();
    void dhcpDetection_data();
    void dhcpDetection();
    void codePage_data();
    void codePage();
    void outputInConsoleCodePage();
    void chcpEchoMissing();

    void refusedInput_data();
    void refusedInput();
    void refusedWithoutRestoreScript();
    void interpreterNotStarting();
    void restoreScriptNotOpened();
    void changeScriptNotOpened();
    void changeRunNotFinishing();
    void scriptRunFailures_data();
    void scriptRunFailures();
    void commandOutput_data();
    void commandOutput();
    void restoredAddress_data();
    void restoredAddress();

    void commandInConsoleCodePage_data();
    void commandInConsoleCodePage();
    void commandOutputReplacesCallers();
    void commandNotFinishing();
    void utf8CommandSwitchesCodePageFirst();
    void scriptRunQuotesPath();
    void scriptPathRefused_data();
    void scriptPathRefused();

    void interpreterProgramDefault();
    void afterXpFlagOffWindows();
    void isQuotable_data();
    void isQuotable();

private:
    QString fakePath(const QString &name, int run) const;
    void answer(int run, const QByteArray &text, const QString &fileName = QStringLiteral("answer"));
    QByteArray sent(int run) const;
    int runs() const;
    QString scriptFolder() const;
    QString startedIn(int run) const;
    bool changeInterface(Netsh *netsh, const QString &name, const QString &address, bool dhcp);
    QStringList netshLog() const;

    // Owns the temporary folder with the fake's files in "fake" and the scripts in "dir with
    // blanks". Resetting it deletes both from disk, so everything has to be read back before
    // cleanup().
    std::unique_ptr<QTemporaryDir> work;
    // Exists only between init() and cleanup(), so netshLog() must not be called outside a test.
    std::unique_ptr<LogCapture> log;
};

// The program is a static setting shared by all Netsh objects, so once is enough here; cleanup()
// sets it again for the tests that change it.
void TestNetsh::initTestCase()
{
    Netsh::setInterpreterProgram(QStringLiteral(FAKE_INTERPRETER));
}

// A new folder is what restarts the numbering: the fake finds its run number by looking for the
// first stdin-n that does not exist yet. If a check in here fails, QtTest does not run the test
// function itself.
void TestNetsh::init()
{
    work = std::make_unique<QTemporaryDir>();
    QVERIFY(work->isValid());
    QVERIFY(QDir(work->path()).mkpath(QStringLiteral("fake")));
    // Blanks in the folder: the script path must reach netsh as one argument.
    QVERIFY(QDir(work->path()).mkpath(QStringLiteral("dir with blanks")));
    // The fake is a separate process and learns its folder from the inherited environment, so this
    // has to be set before a test starts any interpreter.
    qputenv("FAKE_INTERPRETER_DIR", QFile::encodeName(work->filePath(QStringLiteral("fake"))));
    log = std::make_unique<LogCapture>();
}

// QtTest calls this after a failed test too. The interpreter is put back here because a failing
// QVERIFY returns from its test at once and would skip a reset at that test's end, leaving the
// later tests with a wrong program.
void TestNetsh::cleanup()
{
    log.reset();
    work.reset();
    Netsh::setInterpreterProgram(QStringLiteral(FAKE_INTERPRETER));
}

// The names have to match those the fake builds: "status" and 3 give fake/status-3 in the
// temporary folder.
QString TestNetsh::fakePath(const QString &name, int run) const
{
    return work->filePath(QStringLiteral("fake/%1-%2").arg(name).arg(run));
}

// Has to be called before the run it belongs to. The file is made even when the text is empty, and
// it is flushed and closed when the QFile goes out of scope. A failing QVERIFY leaves only this
// helper: the test is marked as failed but carries on.
void TestNetsh::answer(int run, const QByteArray &text, const QString &fileName)
{
    QFile file(fakePath(fileName, run));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Empty both for a run that got no input and for a run that never took place, so tests that need
// to tell these apart check runs() as well.
QByteArray TestNetsh::sent(int run) const
{
    return readFile(fakePath(QStringLiteral("stdin"), run));
}

// The fake writes stdin-n as soon as its input ends, before it can hang or return a failure
// status. Runs that hang or fail are therefore counted as well, while an interpreter that could
// not be started leaves nothing to count.
int TestNetsh::runs() const
{
    return QDir(work->filePath(QStringLiteral("fake"))).entryList({QStringLiteral("stdin-*")}).size();
}

// The canonical path resolves symbolic links, since the temporary folder may be reached through
// one and the fake reports its folder as the system sees it. The result is empty when the run left
// no cwd file, because canonicalFilePath() gives an empty string for a path that does not exist.
QString TestNetsh::startedIn(int run) const
{
    return QFileInfo(QString::fromLocal8Bit(readFile(fakePath(QStringLiteral("cwd"), run)))).canonicalFilePath();
}

// Canonical for the same reason as startedIn(), so that the two can be compared as plain strings.
QString TestNetsh::scriptFolder() const
{
    return QFileInfo(work->filePath(QStringLiteral("dir with blanks"))).canonicalFilePath();
}

// The restore file is handed over unopened; setInterface() opens it, and writes tmp.txt into the
// same folder. The QFile ends with this call, so its bytes are on disk before a test reads them.
// The mask is fixed, which is why the tests for refused masks call setInterface() directly.
bool TestNetsh::changeInterface(Netsh *netsh, const QString &name, const QString &address, bool dhcp)
{
    QFile restore(scriptFolder() + QLatin1String("/restore.txt"));
    return netsh->setInterface(name, address, deviceMask, dhcp, &restore);
}

QStringList TestNetsh::netshLog() const
{
    return log->linesStartingWith(QStringLiteral("[NETSH]"));
}

// The restore column undoes the change column. An added address is deleted again, and an interface
// that was on DHCP before is also set back to DHCP. Which of the two applies is read from the
// dump, while the afterXp flag affects only the add line.
void TestNetsh::scripts_data()
{
    QTest::addColumn<bool>("dhcp");
    QTest::addColumn<bool>("afterXp");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("dump");
    QTest::addColumn<QByteArray>("restore");
    QTest::addColumn<QByteArray>("change");

    QTest::newRow("add on XP") << false << false << pcAddress << staticLanDump
                               << QByteArray("pushd interface ip \r\n"
                                             "delete address name=\"LAN\" addr=10.1.1.17\r\n"
                                             "popd \r\n")
                               << QByteArray("pushd interface ip \r\n"
                                             "add address name=\"LAN\" addr=10.1.1.17 mask=255.255.255.0\r\n"
                                             "popd \r\n");
    // The dump is the same as in the row above, so the store=active option comes from the flag
    // alone. The restore script stays the same, byte for byte.
    QTest::newRow("add after XP") << false << true << pcAddress << staticLanDump
                                  << QByteArray("pushd interface ip \r\n"
                                                "delete address name=\"LAN\" addr=10.1.1.17\r\n"
                                                "popd \r\n")
                                  << QByteArray("pushd interface ip \r\n"
                                                "add address name=\"LAN\" addr=10.1.1.17 mask=255.255.255.0 "
                                                "store=active \r\n"
                                                "popd \r\n");
    // The dump shows the interface on DHCP, so the restore script gains a line that switches DHCP
    // back on, placed before the delete line.
    QTest::newRow("add on a DHCP interface") << false << true << pcAddress << dhcpLanDump
                                             << QByteArray("pushd interface ip \r\n"
                                                           "set address name=\"LAN\" dhcp \r\n"
                                                           "delete address name=\"LAN\" addr=10.1.1.17\r\n"
                                                           "popd \r\n")
                                             << QByteArray("pushd interface ip \r\n"
                                                           "add address name=\"LAN\" addr=10.1.1.17 "
                                                           "mask=255.255.255.0 store=active \r\n"
                                                           "popd \r\n");
    // Switching to DHCP names no address in the change script, and store=active does not appear
    // although afterXp is set. The address goes only into the restore script's delete line.
    QTest::newRow("dhcp") << true << true << pcAddress << staticLanDump
                          << QByteArray("pushd interface ip \r\n"
                                        "delete address name=\"LAN\" addr=10.1.1.17\r\n"
                                        "popd \r\n")
                          << QByteArray("pushd interface ip \r\n"
                                        "set address name=\"LAN\" dhcp \r\n"
                                        "popd \r\n");
    // An empty address is accepted when DHCP is asked for and leaves "addr=" with nothing behind
    // it. NetshOutput::restoredAddress() reports such a line as holding no address, see its row
    // "no address".
    QTest::newRow("dhcp without address") << true << false << QString() << staticLanDump
                                          << QByteArray("pushd interface ip \r\n"
                                                        "delete address name=\"LAN\" addr=\r\n"
                                                        "popd \r\n")
                                          << QByteArray("pushd interface ip \r\n"
                                                        "set address name=\"LAN\" dhcp \r\n"
                                                        "popd \r\n");
}

// A change takes three runs in a fixed order: ask the code page, dump the present settings, run
// the change script. Run 3 has no prepared files, so the fake prints nothing and exits with 0,
// which counts as success.
void TestNetsh::scripts()
{
    QFETCH(bool, dhcp);
    QFETCH(bool, afterXp);
    QFETCH(QString, address);
    QFETCH(QByteArray, dump);
    QFETCH(QByteArray, restore);
    QFETCH(QByteArray, change);

    answer(1, chcpAnswer("Active code page: 850"));
    answer(2, dump);
    Netsh netsh;
    netsh.afterXp = afterXp;
    QVERIFY(changeInterface(&netsh, lan, address, dhcp));

    QCOMPARE(readFile(scriptFolder() + QLatin1String("/restore.txt")), restore);
    QCOMPARE(readFile(scriptFolder() + QLatin1String("/tmp.txt")), change);
    QCOMPARE(runs(), 3);
    QCOMPARE(sent(1), QByteArray("chcp \r\n"));
    // The dump is asked for in UTF-8 by switching the code page in the same command line. The
    // console's own code page, learnt in run 1, is the one for writing the scripts.
    QCOMPARE(sent(2), QByteArray("chcp 65001 && netsh interface ip dump \r\n"));
    QCOMPARE(sent(3), netshWord() + " -f \"tmp.txt\" \r\n");
    // The command names tmp.txt without its folder, so the change works only if the interpreter is
    // started in the folder that holds the script.
    QCOMPARE(startedIn(3), scriptFolder());
    // Commands reach the interpreter through its standard input; nothing is passed as a program
    // argument.
    QCOMPARE(readFile(fakePath(QStringLiteral("args"), 1)), QByteArray());
    QCOMPARE(netshLog(), QStringList {QStringLiteral("[NETSH] Interface reconfiguration OK")});
}

// Whether an interface uses DHCP is decided by its own line in the dump alone. The name has to
// match as a whole, up to its closing quote, and the word dhcp counts only outside the name.
void TestNetsh::dhcpDetection_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("dump");
    QTest::addColumn<bool>("usesDhcp");

    QTest::newRow("own line says dhcp") << lan << dhcpLanDump << true;
    QTest::newRow("own line static") << lan << staticLanDump << false;
    // An interface the dump does not mention is taken to be on DHCP, and so is every interface
    // when the dump is empty. The restore script then holds the DHCP line.
    QTest::newRow("name not in dump") << lan
                                      << QByteArray("set address name=\"WLAN\" source=static address=10.0.0.5\r\n")
                                      << true;
    QTest::newRow("empty dump") << lan << QByteArray() << true;
    // The search for dhcp has to stop at the end of the interface's own line; otherwise WLAN's
    // setting would be taken for LAN's.
    QTest::newRow("dhcp only on a later line")
            << lan
            << QByteArray("set address name=\"LAN\" source=static address=10.0.0.5\r\n"
                          "set address name=\"WLAN\" source=dhcp\r\n")
            << false;
    QTest::newRow("dhcp on a last line without line feed")
            << lan << QByteArray("set address name=\"LAN\" source=dhcp") << true;
    // "LAN" is also the start of "LAN 2". A search without the closing quote would stop at the
    // first line and report DHCP for an interface that is static; the next row tests the opposite
    // mix-up.
    QTest::newRow("longer name on DHCP first")
            << lan
            << QByteArray("set address name=\"LAN 2\" source=dhcp\r\n"
                          "set address name=\"LAN\" source=static address=10.0.0.5\r\n")
            << false;
    QTest::newRow("longer name static first")
            << lan
            << QByteArray("set address name=\"LAN 2\" source=static address=10.0.0.5\r\n"
                          "set address name=\"LAN\" source=dhcp\r\n")
            << true;
    // The name itself holds the word dhcp, so finding that word somewhere in the line proves
    // nothing. The next row has the same name on an interface that really uses DHCP.
    QTest::newRow("name holding dhcp, static")
            << QStringLiteral("dhcp-lan")
            << QByteArray("set address name=\"dhcp-lan\" source=static address=10.0.0.5\r\n") << false;
    QTest::newRow("name holding dhcp, dhcp")
            << QStringLiteral("dhcp-lan") << QByteArray("set address name=\"dhcp-lan\" source=dhcp\r\n") << true;
    QTest::newRow("name in UTF-8") << QStringLiteral("Eth\u00e9rnet")
                                   << QByteArray("set address name=\"Eth\xc3\xa9rnet\" source=static\r\n") << false;
}

// DHCP is not asked for in the call, so a DHCP line in the restore script can only come from what
// was read in the dump.
void TestNetsh::dhcpDetection()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, dump);
    QFETCH(bool, usesDhcp);

    // Code page 65001 has no codec: the locale's encoding (as in the dump) stays.
    answer(1, chcpAnswer("Active code page: 65001"));
    answer(2, dump);
    Netsh netsh;
    QVERIFY(changeInterface(&netsh, name, pcAddress, false));

    const QByteArray restore = readFile(scriptFolder() + QLatin1String("/restore.txt"));
    const QByteArray dhcpLine = QTextCodec::codecForLocale()->fromUnicode(QLatin1String("set address name=\"") + name +
                                                                          QLatin1String("\" dhcp \r\n"));
    QVERIFY(restore.startsWith("pushd interface ip \r\n"));
    QCOMPARE(restore.contains(dhcpLine), usesDhcp);
}

// The scripts are written in the code page chcp shows, taken by its number;
// a name that code page cannot express, or no code page at all, refuses the
// change before anything is written.
void TestNetsh::codePage_data()
{
    QTest::addColumn<QByteArray>("chcp");
    // The name's bytes in the scripts; empty: refused.
    QTest::addColumn<QByteArray>("nameBytes");

    QTest::newRow("code page after the echo") << chcpAnswer("Active code page: 850") << QByteArray("B\x81ro");
    QTest::newRow("another code page") << chcpAnswer("Active code page: 1252") << QByteArray("B\xfcro");
    // Here the number follows the echoed word directly, with no blank or line end between them,
    // and still has to be read as 437.
    QTest::newRow("digits glued to the echo") << QByteArray("C:\\>chcp437") << QByteArray("B\x81ro");
    QTest::newRow("UTF-8") << chcpAnswer("Active code page: 65001") << QByteArray("B\xc3\xbcro");
    QTest::newRow("no digit after the echo") << chcpAnswer("Active code page: none") << QByteArray();
    // A number this long is refused as a whole instead of being cut down to a shorter one that
    // might name a real code page.
    QTest::newRow("more than 15 digits") << chcpAnswer("Active code page: 85000000000000000000") << QByteArray();
    QTest::newRow("not expressible") << chcpAnswer("Active code page: 866") << QByteArray();
}

// An empty nameBytes also stands for the expected result: setInterface() has to return false,
// report NotRun and leave the script folder empty. Clearing afterXp keeps store=active out of the
// add line, so the expected text is the same on every platform.
void TestNetsh::codePage()
{
    QFETCH(QByteArray, chcp);
    QFETCH(QByteArray, nameBytes);

    const QString name = QStringLiteral("B\u00fcro");
    answer(1, chcp);
    answer(2, "set address name=\"B\xc3\xbcro\" source=static address=10.0.0.5\r\n");
    answer(3, chcp);
    Netsh netsh;
    netsh.afterXp = false;
    QCOMPARE(changeInterface(&netsh, name, pcAddress, false), !nameBytes.isEmpty());
    if (nameBytes.isEmpty()) {
        QCOMPARE(netsh.lastFailure(), Netsh::NotRun);
        QVERIFY(QDir(scriptFolder()).isEmpty());
        return;
    }
    QCOMPARE(readFile(scriptFolder() + QLatin1String("/restore.txt")),
             "pushd interface ip \r\ndelete address name=\"" + nameBytes + "\" addr=10.1.1.17\r\npopd \r\n");
    QCOMPARE(readFile(scriptFolder() + QLatin1String("/tmp.txt")),
             "pushd interface ip \r\nadd address name=\"" + nameBytes +
                     "\" addr=10.1.1.17 mask=255.255.255.0\r\npopd \r\n");
}

// netsh answers in the console's code page (a German netsh in 850).
void TestNetsh::outputInConsoleCodePage()
{
    answer(1, chcpAnswer("Aktive Codepage: 850."));
    answer(2, staticLanDump);
    answer(3, "Der angeforderte Vorgang erfordert erh\x94hte Rechte.\r\n");
    answer(3, "1", QStringLiteral("status"));
    Netsh netsh;
    QVERIFY(!changeInterface(&netsh, lan, pcAddress, false));
    QCOMPARE(netsh.lastOutput(), QStringLiteral("Der angeforderte Vorgang erfordert erh\u00f6hte Rechte."));

    // A restore alone asks the code page when the output needs it.
    Netsh restoring;
    // The fake counts runs per folder and not per Netsh object, so the second object goes on with
    // run 4. Its script runs first; the code page is asked in run 5, after the output turned out
    // to hold a byte beyond ASCII.
    answer(4, "Das Element wurde nicht gefunden: \x81\r\n");
    answer(4, "1", QStringLiteral("status"));
    answer(5, chcpAnswer("Aktive Codepage: 850."));
    QFile restore(scriptFolder() + QLatin1String("/restore.txt"));
    QVERIFY(!restoring.runScript(&restore));
    QCOMPARE(restoring.lastOutput(), QStringLiteral("Das Element wurde nicht gefunden: \u00fc"));
    QCOMPARE(sent(5), QByteArray("chcp \r\n"));
}

// The number 850 is there, but without an echoed "chcp" before it, so it is not accepted. The
// change stops after this one run, before the dump and before any script is written.
void TestNetsh::chcpEchoMissing()
{
    answer(1, "Active code page: 850\r\n");
    Netsh netsh;
    QVERIFY(!changeInterface(&netsh, lan, pcAddress, false));

    QCOMPARE(runs(), 1);
    QVERIFY(QDir(scriptFolder()).isEmpty());
    QCOMPARE(netshLog(), QStringList {QStringLiteral("[NETSH] Interface reconfiguration aborted")});
}

// The reason column holds the log line as QDebug prints a quoted string, with quotes and control
// characters escaped: a real carriage return after LAN is logged as LAN followed by a backslash
// and an r.
void TestNetsh::refusedInput_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("reason");

    const QString folder = QStringLiteral("dir with blanks");
    QTest::newRow("quote in name") << QStringLiteral("LAN\" 10.9.9.9 & x") << pcAddress << deviceMask << folder
                                   << QStringLiteral("[NETSH] Refused interface name : \"LAN\\\" 10.9.9.9 & x\"");
    QTest::newRow("carriage return in name") << QStringLiteral("LAN\r") << pcAddress << deviceMask << folder
                                             << QStringLiteral("[NETSH] Refused interface name : \"LAN\\r\"");
    QTest::newRow("line feed in name") << QStringLiteral("LAN\ndir") << pcAddress << deviceMask << folder
                                       << QStringLiteral("[NETSH] Refused interface name : \"LAN\\ndir\"");
    QTest::newRow("address beyond 255") << lan << QStringLiteral("10.1.1.257") << deviceMask << folder
                                        << QStringLiteral("[NETSH] Refused address or mask : \"10.1.1.257\" "
                                                          "\"255.255.255.0\"");
    QTest::newRow("three-part address") << lan << QStringLiteral("10.1.17") << deviceMask << folder
                                        << QStringLiteral("[NETSH] Refused address or mask : \"10.1.17\" "
                                                          "\"255.255.255.0\"");
    // Some address parsers read a leading zero as octal, which would turn 017 into 15. The form is
    // refused, so the address cannot mean two things.
    QTest::newRow("leading zero") << lan << QStringLiteral("10.1.1.017") << deviceMask << folder
                                  << QStringLiteral("[NETSH] Refused address or mask : \"10.1.1.017\" "
                                                    "\"255.255.255.0\"");
    // The text is placed in a netsh command line as it is, so anything after the address would be
    // taken as a further option.
    QTest::newRow("address with more") << lan << QStringLiteral("10.1.1.17 store=persistent") << deviceMask << folder
                                       << QStringLiteral("[NETSH] Refused address or mask : \"10.1.1.17 "
                                                         "store=persistent\" \"255.255.255.0\"");
    // Number parsers such as QString::toInt() accept a sign, so a check that only converts each
    // part and compares it with 255 would let this mask through.
    QTest::newRow("mask with sign") << lan << pcAddress << QStringLiteral("255.255.255.+0") << folder
                                    << QStringLiteral("[NETSH] Refused address or mask : \"10.1.1.17\" "
                                                      "\"255.255.255.+0\"");
}

// Input is checked before the first run, so not even chcp is sent and no script is created. The
// log gives the reason first and then the line that the change was aborted.
void TestNetsh::refusedInput()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, mask);
    QFETCH(QString, folder);
    QFETCH(QString, reason);

    QVERIFY(QDir(work->path()).mkpath(folder));
    QFile restore(work->filePath(folder) + QLatin1String("/restore.txt"));
    Netsh netsh;
    QVERIFY(!netsh.setInterface(name, address, mask, false, &restore));

    QCOMPARE(runs(), 0);
    QVERIFY(QDir(work->filePath(folder)).isEmpty());
    QCOMPARE(netshLog(), QStringList({reason, QStringLiteral("[NETSH] Interface reconfiguration aborted")}));
}

// Without a file for the restore script a change could not be undone, so it is refused before any
// run. No reason is logged here, only the abort.
void TestNetsh::refusedWithoutRestoreScript()
{
    Netsh netsh;
    QVERIFY(!netsh.setInterface(lan, pcAddress, deviceMask, false, nullptr));
    QCOMPARE(runs(), 0);
    QCOMPARE(netshLog(), QStringList {QStringLiteral("[NETSH] Interface reconfiguration aborted")});
}

// The program path lies in the fresh temporary folder, where no such file exists. The change, a
// single command and a script run each have to fail, and the command must leave the caller's
// buffer as it was. NotRun together with lastChangeMayHaveRun() being false tells a caller that
// there is nothing to undo.
void TestNetsh::interpreterNotStarting()
{
    Netsh::setInterpreterProgram(work->filePath(QStringLiteral("no such interpreter")));
    Netsh netsh;
    QVERIFY(!changeInterface(&netsh, lan, pcAddress, false));
    QVERIFY(QDir(scriptFolder()).isEmpty());
    QCOMPARE(netshLog(), QStringList {QStringLiteral("[NETSH] Interface reconfiguration aborted")});

    QByteArray output("kept");
    QVERIFY(!netsh.runCommand(QStringLiteral("chcp \r\n"), &output));
    QCOMPARE(output, QByteArray("kept"));
    QCOMPARE(netsh.lastFailure(), Netsh::NotRun);
    QVERIFY(!netsh.lastChangeMayHaveRun());
    QFile script(scriptFolder() + QLatin1String("/restore.txt"));
    QVERIFY(!netsh.runScript(&script));
    QCOMPARE(netsh.lastFailure(), Netsh::NotRun);
}

// Two runs, chcp and the dump, come before the restore script is opened. When that fails, neither
// tmp.txt nor the third run may follow, since the change could not be taken back.
void TestNetsh::restoreScriptNotOpened()
{
    // A folder where the restore script should be cannot be opened as a file.
    QVERIFY(QDir(scriptFolder()).mkdir(QStringLiteral("restore.txt")));
    answer(1, chcpAnswer("Active code page: 850"));
    answer(2, staticLanDump);
    Netsh netsh;
    QVERIFY(!changeInterface(&netsh, lan, pcAddress, false));

    QCOMPARE(runs(), 2);
    QVERIFY(!QFile::exists(scriptFolder() + QLatin1String("/tmp.txt")));
    QCOMPARE(netshLog(), QStringList {QStringLiteral("[NETSH] Interface reconfiguration aborted")});
}

// The restore script is written first and is complete by the time tmp.txt fails to open. It stays
// on disk, but the third run never happens, so the interface is unchanged.
void TestNetsh::changeScriptNotOpened()
{
    QVERIFY(QDir(scriptFolder()).mkdir(QStringLiteral("tmp.txt")));
    answer(1, chcpAnswer("Active code page: 850"));
    answer(2, staticLanDump);
    Netsh netsh;
    QVERIFY(!changeInterface(&netsh, lan, pcAddress, false));

    QCOMPARE(runs(), 2);
    QCOMPARE(readFile(scriptFolder() + QLatin1String("/restore.txt")),
             QByteArray("pushd interface ip \r\ndelete address name=\"LAN\" addr=10.1.1.17\r\npopd \r\n"));
    QCOMPARE(netshLog(), QStringList {QStringLiteral("[NETSH] Interface reconfiguration aborted")});
}

// Slow: waits out the 8000 ms limit.
void TestNetsh::changeRunNotFinishing()
{
    answer(1, chcpAnswer("Active code page: 850"));
    answer(2, staticLanDump);
    answer(3, QByteArray());
    // The fake only asks whether hang-3 exists, so a folder serves as well as a file. It has
    // already recorded its input by then, which is why three runs are counted below.
    QVERIFY(QDir(work->path()).mkpath(QStringLiteral("fake/hang-3")));
    Netsh netsh;
    QVERIFY(!changeInterface(&netsh, lan, pcAddress, false));

    QCOMPARE(runs(), 3);
    // Both scripts have to survive the timeout. The change may have taken effect before the
    // interpreter was stopped, and the restore script is what can undo it.
    QVERIFY(QFile::exists(scriptFolder() + QLatin1String("/restore.txt")));
    QVERIFY(QFile::exists(scriptFolder() + QLatin1String("/tmp.txt")));
    QCOMPARE(netshLog(),
             (QStringList {QStringLiteral("[NETSH] Interface reconfiguration failed"),
                           QStringLiteral("[NETSH] Output : \"\"")}));
    QCOMPARE(netsh.lastFailure(), Netsh::NotFinished);
    QVERIFY(netsh.lastChangeMayHaveRun());
    QCOMPARE(netsh.lastFailureText(), QStringLiteral("netsh did not finish within 8 s"));
}

// How the change script's run ended decides the change's result; what netsh
// printed (on either channel) tells why, without the interpreter's banner,
// echo and prompt.
void TestNetsh::scriptRunFailures_data()
{
    const QByteArray echo = "Interpreter [Version 10.0.19045]\r\n\r\nC:\\work>netsh -f \"tmp.txt\" \r\n";
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("told");

    // Judged by the exit status of 0. There is no failure text, although the interpreter printed
    // its banner and prompts.
    QTest::newRow("success") << echo + "\r\nC:\\work>" << QByteArray() << 0 << true << QString();
    QTest::newRow("netsh's message on standard output")
            << echo + "The object already exists.\r\n\r\nC:\\work>" << QByteArray() << 1 << false
            << "netsh reported a failure: The object already exists.";
    // Standard output holds nothing but banner, echo and prompt here, so the message has to come
    // from the other channel.
    QTest::newRow("the stand-in's on standard error")
            << echo + "\nC:\\work>" << QByteArray("netsh: tmp.txt line 2: changing interface addresses needs root\n")
            << 1 << false << "netsh reported a failure: netsh: tmp.txt line 2: changing interface addresses needs root";
    // With no message left after banner, echo and prompt are removed, the text ends without a
    // colon.
    QTest::newRow("failure without a word")
            << echo + "C:\\work>" << QByteArray() << 1 << false << "netsh reported a failure";
}

// Run 3 is the change script and run 4 the restore script, so both get the same answer, error text
// and status. lastChangeMayHaveRun() is true for a rejected change too, because the script did
// reach netsh.
void TestNetsh::scriptRunFailures()
{
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);
    QFETCH(int, status);
    QFETCH(bool, changed);
    QFETCH(QString, told);

    answer(1, chcpAnswer("Active code page: 850"));
    answer(2, staticLanDump);
    answer(3, output);
    answer(3, errors, QStringLiteral("error"));
    answer(3, QByteArray::number(status), QStringLiteral("status"));
    answer(4, output);
    answer(4, errors, QStringLiteral("error"));
    answer(4, QByteArray::number(status), QStringLiteral("status"));
    Netsh netsh;
    QCOMPARE(changeInterface(&netsh, lan, pcAddress, false), changed);
    QCOMPARE(netsh.lastFailure(), changed ? Netsh::NoFailure : Netsh::Rejected);
    QVERIFY(netsh.lastChangeMayHaveRun());
    QCOMPARE(netsh.lastFailureText(), told);
    // Only the first log line is compared, because a failed change logs a second one with the
    // output.
    QCOMPARE(netshLog().first(),
             changed ? QStringLiteral("[NETSH] Interface reconfiguration OK")
                     : QStringLiteral("[NETSH] Interface reconfiguration failed"));

    // A restore run is judged the same way.
    QFile restore(scriptFolder() + QLatin1String("/restore.txt"));
    QCOMPARE(netsh.runScript(&restore), changed);
    QCOMPARE(netsh.lastFailureText(), told);
}

// The result is what stands between the line that echoes the command and the next prompt, without
// the blank line and line ends around it. The command is given only by its beginning, "netsh -f",
// so the script's name does not matter.
void TestNetsh::commandOutput_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("between echo and prompt")
            << QByteArray("banner\r\n\r\nC:\\w>netsh -f \"x\" \r\nElement not found.\r\n\r\nC:\\w>")
            << QByteArray("netsh -f") << QByteArray("Element not found.");
    QTest::newRow("several lines") << QByteArray("/w>netsh -f x\nfirst\nsecond\n\n/w>") << QByteArray("netsh -f")
                                   << QByteArray("first\nsecond");
    QTest::newRow("nothing printed") << QByteArray("/w>netsh -f x\n\n/w>") << QByteArray("netsh -f") << QByteArray();
    // Without an echo there is nothing to cut at, and the whole text is kept so that a message is
    // not lost.
    QTest::newRow("no echo: all of it") << QByteArray("Element not found.\n") << QByteArray("netsh -f")
                                        << QByteArray("Element not found.");
    QTest::newRow("echo without line end") << QByteArray("/w>netsh -f x") << QByteArray("netsh -f") << QByteArray();
    // The prompt is normally last, but being last does not make a line a prompt: this message has
    // to stay although no line end follows it.
    QTest::newRow("a last line that is no prompt stays")
            << QByteArray("/w>netsh -f x\nThe address 10.0.0.300 is not valid") << QByteArray("netsh -f")
            << QByteArray("The address 10.0.0.300 is not valid");
    QTest::newRow("empty") << QByteArray() << QByteArray("netsh -f") << QByteArray();
}

void TestNetsh::commandOutput()
{
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, expected);
    QCOMPARE(NetshOutput::commandOutput(output, command), expected);
}

// Reads back the interface name and address from the bytes of a restore script. Both have to be
// complete, or the script counts as holding none.
void TestNetsh::restoredAddress_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("address");

    // On Windows a file opened in text mode turns each line feed into a carriage return and line
    // feed, so a written "\r\n" lies on disk as "\r\r\n". The address has to end at the first
    // carriage return. The name holds a blank and is therefore read up to its closing quote.
    QTest::newRow("as written")
            << QByteArray("pushd interface ip \r\r\ndelete address name=\"LAN 2\" addr=10.1.1.17\r\r\npopd \r\n")
            << true << QByteArray("LAN 2") << QByteArray("10.1.1.17");
    QTest::newRow("after the dhcp line")
            << QByteArray("pushd interface ip \r\nset address name=\"eth0\" dhcp \r\ndelete address name=\"eth0\" "
                          "addr=192.168.0.17\r\npopd \r\n")
            << true << QByteArray("eth0") << QByteArray("192.168.0.17");
    QTest::newRow("address at the end of the file") << QByteArray("delete address name=\"e\" addr=10.0.0.7") << true
                                                    << QByteArray("e") << QByteArray("10.0.0.7");
    QTest::newRow("no delete line") << QByteArray("pushd interface ip \r\npopd \r\n") << false << QByteArray()
                                    << QByteArray();
    QTest::newRow("no address") << QByteArray("delete address name=\"e\" addr=\r\n") << false << QByteArray()
                                << QByteArray();
    QTest::newRow("name not closed") << QByteArray("delete address name=\"e addr=10.0.0.7\r\n") << false << QByteArray()
                                     << QByteArray();
    QTest::newRow("empty") << QByteArray() << false << QByteArray() << QByteArray();
}

// Both results start out empty, so the rows without an address also check that nothing is stored
// when the function returns false.
void TestNetsh::restoredAddress()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, found);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, address);
    QByteArray foundName;
    QByteArray foundAddress;
    QCOMPARE(NetshOutput::restoredAddress(script, &foundName, &foundAddress), found);
    QCOMPARE(foundName, name);
    QCOMPARE(foundAddress, address);
}

// A command of plain ASCII is sent as it is. Any other needs the console's code page first, and is
// refused when that is unknown or lacks one of its characters. An empty chcp column means that no
// chcp run is expected.
void TestNetsh::commandInConsoleCodePage_data()
{
    QTest::addColumn<QByteArray>("chcp");
    QTest::addColumn<QString>("command");
    // Empty: refused, and the command does not run.
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("logged");

    const QString folder = QStringLiteral("dir \"C:\\Users\\J\u00fcrgen\" \r\n");
    QTest::newRow("ASCII needs no chcp") << QByteArray() << QStringLiteral("dir \"C:\\Users\" \r\n")
                                         << QByteArray("dir \"C:\\Users\" \r\n") << QString();
    QTest::newRow("code page 850") << chcpAnswer("Aktive Codepage: 850.") << folder
                                   << QByteArray("dir \"C:\\Users\\J\x81rgen\" \r\n") << QString();
    QTest::newRow("code page 65001") << chcpAnswer("Active code page: 65001") << folder
                                     << QByteArray("dir \"C:\\Users\\J\xc3\xbcrgen\" \r\n") << QString();
    // Code page 850 has no euro sign. The command is refused, since a replacement character would
    // make it name a different path.
    QTest::newRow("not in code page 850")
            << chcpAnswer("Aktive Codepage: 850.") << QStringLiteral("dir \"C:\\\u20ac\" \r\n") << QByteArray()
            << QStringLiteral("[NETSH] Command refused, code page \"850\" cannot express : \"dir \\\"C:\\\\\u20ac\\\" "
                              "\\r\\n\"");
    QTest::newRow("code page not shown") << chcpAnswer("Aktive Codepage: keine") << folder << QByteArray()
                                         << QStringLiteral("[NETSH] Console code page unknown, command refused : "
                                                           "\"dir \\\"C:\\\\Users\\\\J\u00fcrgen\\\" \\r\\n\"");
}

// A chcp run shifts the command's run number by one. For code page 850, run 1 is chcp and runs 2
// and 3 are the command sent twice; for the ASCII row the command is runs 1 and 2. The local
// variable hides the method of the same name, hence this->sent.
void TestNetsh::commandInConsoleCodePage()
{
    QFETCH(QByteArray, chcp);
    QFETCH(QString, command);
    QFETCH(QByteArray, sent);
    QFETCH(QString, logged);

    const int chcpRuns = chcp.isEmpty() ? 0 : 1;
    if (chcpRuns)
        answer(1, chcp);
    Netsh netsh;
    QByteArray output("kept");
    QCOMPARE(netsh.runCommand(command, &output), !sent.isEmpty());
    // After a refusal only the chcp run may have taken place, and the caller's buffer keeps its
    // old content.
    if (sent.isEmpty()) {
        QCOMPARE(runs(), chcpRuns);
        QCOMPARE(output, QByteArray("kept"));
        QCOMPARE(netshLog(), QStringList {logged});
        return;
    }
    QCOMPARE(runs(), chcpRuns + 1);
    if (chcpRuns)
        QCOMPARE(this->sent(1), QByteArray("chcp \r\n"));
    QCOMPARE(this->sent(chcpRuns + 1), sent);
    // The code page is asked once per object.
    QVERIFY(netsh.runCommand(command, &output));
    QCOMPARE(runs(), chcpRuns + 2);
    QCOMPARE(this->sent(chcpRuns + 2), sent);
}

// runCommand() hands back the raw output with banner and echo still in it; cutting those off is
// left to NetshOutput::commandOutput(). The second run has no prepared answer and therefore prints
// nothing, and a null buffer is accepted when the output is not wanted.
void TestNetsh::commandOutputReplacesCallers()
{
    answer(1, "banner\r\n\r\nC:\\>ver \r\nVersion 1\r\n");
    Netsh netsh;
    QByteArray output("earlier output");
    QVERIFY(netsh.runCommand(QStringLiteral("ver \r\n"), &output));
    QCOMPARE(output, QByteArray("banner\r\n\r\nC:\\>ver \r\nVersion 1\r\n"));

    // No output at all still replaces the caller's.
    QVERIFY(netsh.runCommand(QStringLiteral("ver \r\n"), &output));
    QCOMPARE(output, QByteArray());
    QVERIFY(netsh.runCommand(QStringLiteral("ver \r\n"), nullptr));
    QCOMPARE(runs(), 3);
}

// Slow: waits out the 8000 ms limit. What the interpreter started ends with it.
void TestNetsh::commandNotFinishing()
{
    answer(1, "partial output");
    QVERIFY(QDir(work->path()).mkpath(QStringLiteral("fake/hang-1")));
    QVERIFY(QDir(work->path()).mkpath(QStringLiteral("fake/spawn-1")));
    Netsh netsh;
    QByteArray output("kept");
    QVERIFY(!netsh.runCommand(QStringLiteral("chcp \r\n"), &output));
    QCOMPARE(output, QByteArray("kept"));

    bool isPid = false;
    const qint64 child = readFile(fakePath(QStringLiteral("child"), 1)).toLongLong(&isPid);
    QVERIFY(isPid);
    // A process may take a moment to disappear after it was told to end, so the check is repeated
    // for a while and not made just once.
    QTRY_VERIFY(processEnded(child));
}

// The switch to code page 65001 stands in the same line as the command, so one run is enough and
// the console's code page is not asked.
void TestNetsh::utf8CommandSwitchesCodePageFirst()
{
    answer(1, "listing");
    Netsh netsh;
    QByteArray output;
    QVERIFY(netsh.runUtf8Command(QStringLiteral("\"/opt/capture/WinDump.exe\" -D \r\n"), &output));
    QCOMPARE(sent(1), QByteArray("chcp 65001 && \"/opt/capture/WinDump.exe\" -D \r\n"));
    QCOMPARE(output, QByteArray("listing"));
}

// The script by its bare name, the interpreter started in the script's folder.
void TestNetsh::scriptRunQuotesPath()
{
    Netsh netsh;
    QFile absolute(scriptFolder() + QLatin1String("/restore.txt"));
    QVERIFY(netsh.runScript(&absolute));
    QCOMPARE(sent(1), netshWord() + " -f \"restore.txt\" \r\n");
    QCOMPARE(startedIn(1), scriptFolder());

    // A bare file name has no folder of its own, so the interpreter has to be started in the
    // current one.
    QFile relative(QStringLiteral("restore.txt"));
    QVERIFY(netsh.runScript(&relative));
    QCOMPARE(sent(2), netshWord() + " -f \"restore.txt\" \r\n");
    QCOMPARE(startedIn(2), QDir::current().canonicalPath());

#ifndef Q_OS_WIN
    // The folder never reaches the command text: a double quote in it is harmless.
    const QString quoted = work->filePath(QStringLiteral("a\" & x"));
    QVERIFY(QDir().mkpath(quoted));
    QFile inQuotedFolder(quoted + QLatin1String("/restore.txt"));
    QVERIFY(netsh.runScript(&inQuotedFolder));
    QCOMPARE(sent(3), QByteArray("netsh -f \"restore.txt\" \r\n"));
    QCOMPARE(startedIn(3), QFileInfo(quoted).canonicalFilePath());
#endif

    // A null script is refused without a run, so the count stays at what came before: 3 where the
    // folder with the quote was made, 2 on Windows, where file names cannot hold a double quote.
    QVERIFY(!netsh.runScript(nullptr));
    QCOMPARE(runs(), QDir(work->path()).exists(QStringLiteral("a\" & x")) ? 3 : 2);
}

// Unlike a quote in the folder, these characters are in the file's own name, which goes into the
// command text. A quote would end the quoted name early, and a line break would make the
// interpreter read the rest as a new command.
void TestNetsh::scriptPathRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("logged");

    QTest::newRow("quote") << QStringLiteral("/tmp/a\" & rm x & \"b.txt")
                           << QStringLiteral("[NETSH] Refused script path : \"/tmp/a\\\" & rm x & \\\"b.txt\"");
    QTest::newRow("carriage return") << QStringLiteral("/tmp/a\rb.txt")
                                     << QStringLiteral("[NETSH] Refused script path : \"/tmp/a\\rb.txt\"");
    QTest::newRow("line feed") << QStringLiteral("/tmp/a\nnetsh -f b.txt")
                               << QStringLiteral("[NETSH] Refused script path : \"/tmp/a\\nnetsh -f b.txt\"");
}

// Only the reason is logged. The line about an aborted reconfiguration belongs to setInterface(),
// which is not involved here.
void TestNetsh::scriptPathRefused()
{
    QFETCH(QString, path);
    QFETCH(QString, logged);

    Netsh netsh;
    QFile script(path);
    QVERIFY(!netsh.runScript(&script));
    QCOMPARE(runs(), 0);
    QCOMPARE(netshLog(), QStringList {logged});
}

// Setting an empty program brings back the default: cmd.exe in the system folder on Windows,
// elsewhere a program called cmd beside the application. The Windows paths are compared in lower
// case because their spelling may differ in case. cleanup() puts the fake back afterwards.
void TestNetsh::interpreterProgramDefault()
{
    QCOMPARE(Netsh::interpreterProgram(), QStringLiteral(FAKE_INTERPRETER));
    Netsh::setInterpreterProgram(QString());
#ifdef Q_OS_WIN
    const QString systemInterpreter = qEnvironmentVariable("SystemRoot") + QLatin1String("\\system32\\cmd.exe");
    QCOMPARE(Netsh::interpreterProgram().toLower(), systemInterpreter.toLower());
#else
    QCOMPARE(Netsh::interpreterProgram(), QCoreApplication::applicationDirPath() + QLatin1String("/cmd"));
#endif
}

// A new object starts with the flag off here, so tests that expect store=active have to set it
// themselves.
void TestNetsh::afterXpFlagOffWindows()
{
#ifdef Q_OS_WIN
    QSKIP("The flag follows the Windows version here");
#else
    QVERIFY(!Netsh().afterXp);
#endif
}

// The rule concerns only what would break out of a quoted argument or its line: a double quote, a
// carriage return or a line feed. Other characters pass, and so does an empty text.
void TestNetsh::isQuotable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("quotable");

    QTest::newRow("plain") << QStringLiteral("Local Area Connection") << true;
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("cmd specials") << QStringLiteral("a & b | c > d ^ %PATH%") << true;
    QTest::newRow("non-ASCII") << QStringLiteral("Verbindung \u00fc \u65e5") << true;
    QTest::newRow("double quote") << QStringLiteral("a\"b") << false;
    QTest::newRow("carriage return") << QStringLiteral("a\rb") << false;
    QTest::newRow("line feed") << QStringLiteral("a\nb") << false;
}

void TestNetsh::isQuotable()
{
    QFETCH(QString, text);
    QFETCH(bool, quotable);
    QCOMPARE(Netsh::isQuotable(text), quotable);
}

// Creates a QCoreApplication without a graphical display, which applicationDirPath() in
// interpreterProgramDefault() depends on. The include after it is needed because the class with
// Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestNetsh)
#include "tst_netsh.moc"
