// The netsh stand-in, run directly. Whatever changes addresses runs in a private
// network namespace on a veth pair that the test makes (testnetwork.h).
#include "programrun.h"
#include "testnetwork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <net/if.h>

#include <algorithm>
#include <memory>
#include <tuple>

namespace {

// The data rows spell these names out inside their expected texts, so a change here needs the same
// change there.
const QString vethA = QStringLiteral("mnsh-a");
const QString vethB = QStringLiteral("mnsh-b");
const QString nobody = QStringLiteral("65534");

bool addAddress(const QString &interfaceName, const QString &addressWithPrefix, bool dynamic = false)
{
    QStringList arguments {QStringLiteral("addr"), QStringLiteral("add"), addressWithPrefix, QStringLiteral("dev"),
                           interfaceName};
    // A lifetime is what makes the kernel call an address dynamic, as a DHCP client's is.
    if (dynamic)
        arguments << QStringLiteral("valid_lft") << QStringLiteral("300") << QStringLiteral("preferred_lft")
                  << QStringLiteral("300");
    return TestNetwork::ip(arguments);
}

// Searches fixed folders instead of PATH, which may leave out the sbin folders. The first
// executable wins. An empty text means that none of the folders has the program, and tests use
// that to decide whether to skip.
QString systemProgram(const QString &name)
{
    for (const char *folder : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
        QString path = QLatin1String(folder) + QLatin1Char('/') + name;
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return QString();
}

} // namespace

// initTestCase() builds the private network once for the whole run, and init() clears the
// addresses of its veth pair before each data row. Tests that need the network skip with the
// reason kept in whyNoPrivateNetwork; those that only check the command line run without it.
class TestNetshStandin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void unsupportedCommandLine_data();
    void unsupportedCommandLine();
    void missingScript();
    void controlCharacterInArgument_data();
    void controlCharacterInArgument();

    void dump_data();
    void dump();
    void callersPathNotUsed();

    void script_data();
    void script();
    void dhcpWithoutClient();
    void withoutPrivileges();
    void withFileCapability();
    void duplicateAddressRefused();

private:
    QString writeScript(const QByteArray &content);
    // A copy of the stand-in that the unprivileged user may run.
    QString publicCopy();
    ProgramRun runAsNobody(const QString &netsh, const QString &scriptPath);

    QString whyNoPrivateNetwork;
    std::unique_ptr<QTemporaryDir> work;
};

void TestNetshStandin::initTestCase()
{
    // Has to come before the first program is started, because a process inherits the namespace it
    // is started in. A refusal is no failure here: the early return lets the tests that need no
    // network run.
    whyNoPrivateNetwork = TestNetwork::enterPrivate();
    if (!whyNoPrivateNetwork.isEmpty())
        return;
    // A veth pair works as a virtual cable: what one end sends, the other receives. That makes
    // mnsh-b the neighbour on the segment in duplicateAddressRefused().
    QVERIFY(TestNetwork::ip({QStringLiteral("link"), QStringLiteral("add"), vethA, QStringLiteral("type"),
                             QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), vethB}));
    QVERIFY(TestNetwork::ip({QStringLiteral("link"), QStringLiteral("set"), vethA, QStringLiteral("up")}));
    // An end has no carrier until its peer is up too, so both are brought up.
    QVERIFY(TestNetwork::ip({QStringLiteral("link"), QStringLiteral("set"), vethB, QStringLiteral("up")}));
}

void TestNetshStandin::init()
{
    work = std::make_unique<QTemporaryDir>();
    QVERIFY(work->isValid());
    if (whyNoPrivateNetwork.isEmpty()) {
        // The pair outlives a row, so addresses left by one would show up in the next. Without the
        // private network there is no pair and the flush would fail.
        for (const QString &veth : {vethA, vethB})
            QVERIFY(TestNetwork::ip({QStringLiteral("addr"), QStringLiteral("flush"), QStringLiteral("dev"), veth}));
    }
}

void TestNetshStandin::cleanup()
{
    work.reset();
}

QString TestNetshStandin::writeScript(const QByteArray &content)
{
    QString path = work->filePath(QStringLiteral("script.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

QString TestNetshStandin::publicCopy()
{
    // QTemporaryDir makes its folder for the owner alone. This sets mode 0705, with which the
    // unprivileged user can enter the folder and reach the copy and the script.
    QFile::setPermissions(work->path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                  QFileDevice::ReadOther | QFileDevice::ExeOther);
    const QString copy = work->filePath(QStringLiteral("netsh"));
    return QFile::copy(QStringLiteral(NETSH_STANDIN), copy) ? copy : QString();
}

ProgramRun TestNetshStandin::runAsNobody(const QString &netsh, const QString &scriptPath)
{
    return runProgram(systemProgram(QStringLiteral("setpriv")),
                      {QStringLiteral("--reuid=") + nobody, QStringLiteral("--regid=") + nobody,
                       QStringLiteral("--clear-groups"), QStringLiteral("--"), netsh, QStringLiteral("-f"),
                       scriptPath});
}

void TestNetshStandin::unsupportedCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("nothing") << QStringList();
    QTest::newRow("another command") << QStringList {"interface", "ip", "show", "address"};
    QTest::newRow("dump with more") << QStringList {"interface", "ip", "dump", "x"};
    QTest::newRow("-f without file") << QStringList {"-f"};
}

void TestNetshStandin::unsupportedCommandLine()
{
    QFETCH(QStringList, arguments);

    const ProgramRun result = runProgram(QStringLiteral(NETSH_STANDIN), arguments);
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.errors.contains("supported are \"netsh interface ip dump\" and \"netsh -f FILE\""));
    QCOMPARE(result.output, QByteArray());
}

void TestNetshStandin::missingScript()
{
    const QString path = work->filePath(QStringLiteral("missing.txt"));
    const ProgramRun result = runProgram(QStringLiteral(NETSH_STANDIN), {QStringLiteral("-f"), path});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.errors, "netsh: The system cannot find the file specified: " + QFile::encodeName(path) + "\n");
}

void TestNetshStandin::controlCharacterInArgument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("error");

    // Arguments count from 1 after the program's name, and positions from 1 within the argument:
    // -f is argument 1, and the line feed follows the six letters of script, at position 7.
    QTest::newRow("line feed in the script's name")
            << QStringList {"-f", "script\n.txt"} << QByteArray("netsh: argument 2 holds a line feed at position 7\n");
    QTest::newRow("control character in a word")
            << QStringList {"interface", "ip\x01", "dump"}
            << QByteArray("netsh: argument 2 holds a control character (0x01) at position 3\n");
    QTest::newRow("tab") << QStringList {"-f", "a\tb"}
                         << QByteArray("netsh: argument 2 holds a control character (0x09) at position 2\n");
}

void TestNetshStandin::controlCharacterInArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, error);

    const ProgramRun result = runProgram(QStringLiteral(NETSH_STANDIN), arguments);
    // No test makes a file of these names, yet the message is about the character and not about a
    // missing file: the arguments are checked before the script is looked for.
    QCOMPARE(result.errors, error);
    QCOMPARE(result.output, QByteArray());
    QCOMPARE(result.exitCode, 1);
}

void TestNetshStandin::dump_data()
{
    // Per interface: its addresses ("A/P", a trailing "~" for dynamic), and the
    // lines expected for it; no lines: the interface is not in the dump.
    QTest::addColumn<QStringList>("addressesA");
    QTest::addColumn<QByteArray>("linesA");
    QTest::addColumn<QStringList>("addressesB");
    QTest::addColumn<QByteArray>("linesB");

    // The first address decides the set line. mnsh-a starts with a static one, so that is written
    // out and the dynamic one after it becomes a plain add line. mnsh-b has a dynamic one alone,
    // which gives source=dhcp without an address.
    QTest::newRow("static, further and dynamic")
            << QStringList {"10.5.5.5/24", "10.6.6.6/16~"}
            << QByteArray("set address name=\"mnsh-a\" source=static address=10.5.5.5 mask=255.255.255.0\n"
                          "add address name=\"mnsh-a\" address=10.6.6.6 mask=255.255.0.0\n")
            << QStringList {"10.7.7.7/24~"} << QByteArray("set address name=\"mnsh-b\" source=dhcp\n");
    QTest::newRow("no IPv4 address") << QStringList() << QByteArray() << QStringList {"10.7.7.7/8"}
                                     << QByteArray("set address name=\"mnsh-b\" source=static address=10.7.7.7 "
                                                   "mask=255.0.0.0\n");
    // The prefix length is the number of leading ones in the mask: 32 fills the four bytes, while
    // 1 sets the top bit alone, which is 128.0.0.0.
    QTest::newRow("whole and empty masks")
            << QStringList {"10.5.5.5/32"}
            << QByteArray("set address name=\"mnsh-a\" source=static address=10.5.5.5 mask=255.255.255.255\n")
            << QStringList {"10.7.7.7/1"}
            << QByteArray("set address name=\"mnsh-b\" source=static address=10.7.7.7 mask=128.0.0.0\n");
}

void TestNetshStandin::dump()
{
    if (!whyNoPrivateNetwork.isEmpty())
        QSKIP(qPrintable(whyNoPrivateNetwork));
    QFETCH(QStringList, addressesA);
    QFETCH(QByteArray, linesA);
    QFETCH(QStringList, addressesB);
    QFETCH(QByteArray, linesB);

    // Pairs a section of the dump with its interface's index, so that the sections can be sorted
    // into the order of the dump.
    struct Block
    {
        unsigned index;
        QByteArray text;
    };
    QVector<Block> blocks {{if_nametoindex("lo"),
                            "\n# Interface IP Configuration for \"lo\"\n\n"
                            "set address name=\"lo\" source=static address=127.0.0.1 "
                            "mask=255.0.0.0\n"}};
    const QVector<std::tuple<QString, QStringList, QByteArray>> interfaces {{vethA, addressesA, linesA},
                                                                            {vethB, addressesB, linesB}};
    for (const auto &[name, addresses, lines] : interfaces) {
        for (QString address : addresses) {
            const bool dynamic = address.endsWith(QLatin1Char('~'));
            address.remove(QLatin1Char('~'));
            QVERIFY(addAddress(name, address, dynamic));
        }
        if (!lines.isEmpty())
            blocks.append({if_nametoindex(name.toLatin1().constData()),
                           "\n# Interface IP Configuration for \"" + name.toLatin1() + "\"\n\n" + lines});
    }
    // ip lists the interfaces by index.
    std::sort(blocks.begin(), blocks.end(), [](const Block &a, const Block &b) { return a.index < b.index; });
    QByteArray expected = "#========================\n"
                          "# Interface IP Configuration\n"
                          "#========================\n"
                          "pushd interface ip\n\n";
    for (const Block &block : blocks)
        expected += block.text;
    expected += "\npopd\n# End of interface IP configuration\n";

    const ProgramRun result = runProgram(QStringLiteral(NETSH_STANDIN),
                                         {QStringLiteral("interface"), QStringLiteral("ip"), QStringLiteral("dump")});
    QCOMPARE(result.output, expected);
    QCOMPARE(result.errors, QByteArray());
    QCOMPARE(result.exitCode, 0);
}

void TestNetshStandin::callersPathNotUsed()
{
    if (!whyNoPrivateNetwork.isEmpty())
        QSKIP(qPrintable(whyNoPrivateNetwork));
    // An "ip" of the caller's, first on PATH, that would leave a mark.
    const QString marker = work->filePath(QStringLiteral("marker"));
    QFile fakeIp(work->filePath(QStringLiteral("ip")));
    QVERIFY(fakeIp.open(QIODevice::WriteOnly));
    fakeIp.write("#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n");
    // Closed before the run: the text has to leave the buffer, and Linux refuses to execute a file
    // that is still open for writing.
    fakeIp.close();
    // Without the execute bit a search along PATH would pass over this file, and the test would
    // prove nothing.
    QVERIFY(fakeIp.setPermissions(fakeIp.permissions() | QFileDevice::ExeOwner));
    QVERIFY(addAddress(vethA, QStringLiteral("10.5.5.5/24")));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), work->path() + QLatin1Char(':') + environment.value("PATH"));
    const ProgramRun result = runProgram(QStringLiteral(NETSH_STANDIN),
                                         {QStringLiteral("interface"), QStringLiteral("ip"), QStringLiteral("dump")},
                                         QByteArray(), environment);
    // The right dump shows that the system's ip was started, the missing marker that the caller's
    // was not.
    QVERIFY(result.output.contains("set address name=\"mnsh-a\" source=static address=10.5.5.5 mask=255.255.255.0\n"));
    QVERIFY(!QFile::exists(marker));
}

void TestNetshStandin::script_data()
{
    // before and after are the addresses of mnsh-a around the run, in the kernel's order. An empty
    // error stands for success; otherwise it is the text that follows the script's path in the
    // message.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QByteArray>("error");

    const QStringList present {"10.5.5.5/24"};
    const QStringList added {"10.5.5.5/24", "10.9.9.17/24"};

    // The lines have a blank before their line end, which must not become part of a value.
    QTest::newRow("add, store=active") << present
                                       << QByteArray("pushd interface ip \r\n"
                                                     "add address name=\"mnsh-a\" addr=10.9.9.17 mask=255.255.255.0 "
                                                     "store=active \r\n"
                                                     "popd \r\n")
                                       << added << QByteArray();
    // Text mode writes a carriage return before a line feed, so a line that already ended in both
    // now has two carriage returns. Both have to be taken off, since one inside the line is
    // refused (see below).
    QTest::newRow("add, lines as text mode writes them on Windows")
            << present
            << QByteArray("pushd interface ip \r\r\n"
                          "add address name=\"mnsh-a\" addr=10.9.9.17 mask=255.255.255.0\r\r\n"
                          "popd \r\r\n")
            << added << QByteArray();
    QTest::newRow("add in one line") << present
                                     << QByteArray("interface ip add address name=\"mnsh-a\" address=10.9.9.17 "
                                                   "mask=255.255.0.0\n")
                                     << QStringList {"10.5.5.5/24", "10.9.9.17/16"} << QByteArray();
    QTest::newRow("delete") << added
                            << QByteArray("pushd interface ip \r\n"
                                          "delete address name=\"mnsh-a\" addr=10.9.9.17\r\n"
                                          "popd \r\n")
                            << present << QByteArray();
    QTest::newRow("a failure does not end the script")
            << present
            << QByteArray("pushd interface ip\n"
                          "add address name=\"mnsh-none\" addr=10.8.8.17 mask=255.255.255.0\n"
                          "add address name=\"mnsh-a\" addr=10.9.9.17 mask=255.255.255.0\n"
                          "popd\n")
            << added << QByteArray(" line 2: there is no interface named \"mnsh-none\"\n");

    auto refused = [&](const char *row, const QByteArray &command, const QByteArray &error) {
        QTest::newRow(row) << present << "pushd interface ip \r\n" + command + "\r\npopd \r\n"
                           << present << " line 2: " + error + "\n";
    };
    refused("quote right after the name", "add address name=\"mnsh-a\"\" addr=10.9.9.17 mask=255.255.255.0",
            "text right after a closing double quote");
    refused("quote inside a word", "add address name=\"mnsh-a\" x\" addr=10.9.9.17 mask=255.255.255.0",
            "a double quote in the middle of a word");
    refused("quote not closed", "add address name=\"mnsh-a addr=10.9.9.17 mask=255.255.255.0",
            "a double quote is not closed");
    refused("mask with a gap", "add address name=\"mnsh-a\" addr=10.9.9.17 mask=255.0.255.0",
            "mask= needs a dotted mask whose ones run contiguously from the left");
    refused("prefix length as mask", "add address name=\"mnsh-a\" addr=10.9.9.17 mask=24",
            "mask= needs a dotted mask whose ones run contiguously from the left");
    refused("address beyond 255", "add address name=\"mnsh-a\" addr=10.9.9.256 mask=255.255.255.0",
            "addr= needs an IPv4 address in dotted decimal");
    // Some address parsers read a leading zero as octal, which would turn 017 into 15.
    refused("address with leading zero", "add address name=\"mnsh-a\" addr=10.9.9.017 mask=255.255.255.0",
            "addr= needs an IPv4 address in dotted decimal");
    refused("empty address", "delete address name=\"mnsh-a\" addr=", "addr= needs an IPv4 address in dotted decimal");
    refused("unknown interface", "add address name=\"mnsh-none\" addr=10.9.9.17 mask=255.255.255.0",
            "there is no interface named \"mnsh-none\"");
    refused("no name", "add address addr=10.9.9.17 mask=255.255.255.0", "name= is missing");
    refused("delete what is not there", "delete address name=\"mnsh-a\" addr=10.9.9.17",
            "10.9.9.17 is not an address of mnsh-a");
    refused("lasting store", "add address name=\"mnsh-a\" addr=10.9.9.17 mask=255.255.255.0 store=persistent",
            "only store=active is supported: addresses added here are not kept across a restart");
    refused("unknown parameter", "add address name=\"mnsh-a\" addr=10.9.9.17 mask=255.255.255.0 gateway=10.9.9.1",
            "parameter gateway is not supported here");
    // addr and address are two spellings of one parameter, so it counts as given twice though each
    // spelling appears once.
    refused("parameter twice", "add address name=\"mnsh-a\" addr=10.9.9.17 address=10.9.9.18 mask=255.255.255.0",
            "parameter addr given twice");
    refused("static setting", "set address name=\"mnsh-a\" source=static address=10.9.9.17 mask=255.255.255.0",
            "only set address name=... dhcp is supported by this stand-in");
    refused("unknown command", "show address name=\"mnsh-a\"", "unknown command show address");
    // ip would be given the address only up to the NUL, as a /32.
    refused("NUL inside the address",
            QByteArray("add address name=\"mnsh-a\" addr=10.9.9.9") + '\0' + "more mask=255.255.255.0",
            "the line holds a NUL character at position 40");
    // Counted from 1: "add address " takes 12 characters, name= 5 and the quoted name 8, so the
    // carriage return is the 26th. In the next row the escape stands where the closing quote was
    // and is the 25th.
    refused("carriage return inside the line", "add address name=\"mnsh-a\"\raddr=10.9.9.17 mask=255.255.255.0",
            "the line holds a carriage return at position 26");
    refused("control character in the name", "add address name=\"mnsh-a\x1b\" addr=10.9.9.17 mask=255.255.255.0",
            "the line holds a control character (0x1b) at position 25");
    QTest::newRow("command outside its context")
            << present << QByteArray("set dns name=\"mnsh-a\" dhcp\r\n") << present
            << QByteArray(" line 1: The following command was not found: set dns name=\"mnsh-a\" dhcp\n");
    QTest::newRow("popd without pushd") << present << QByteArray("popd\r\n") << present
                                        << QByteArray(" line 1: popd without pushd\n");
    // ip says why itself, on the line before.
    refused("address already there", "add address name=\"mnsh-a\" addr=10.5.5.5 mask=255.255.255.0",
            "ip failed with exit status 2");
}

void TestNetshStandin::script()
{
    if (!whyNoPrivateNetwork.isEmpty())
        QSKIP(qPrintable(whyNoPrivateNetwork));
    QFETCH(QStringList, before);
    QFETCH(QByteArray, script);
    QFETCH(QStringList, after);
    QFETCH(QByteArray, error);

    for (const QString &address : before)
        QVERIFY(addAddress(vethA, address));
    const QString path = writeScript(script);
    const ProgramRun result = runProgram(QStringLiteral(NETSH_STANDIN), {QStringLiteral("-f"), path});

    QCOMPARE(TestNetwork::ipv4Addresses(vethA), after);
    QCOMPARE(TestNetwork::ipv4Addresses(vethB), QStringList());
    if (error.isEmpty()) {
        QCOMPARE(result.errors, QByteArray());
        QCOMPARE(result.exitCode, 0);
    } else {
        // Compares the end of the errors alone, because ip can write a message of its own before
        // this one.
        QVERIFY2(result.errors.endsWith("netsh: " + QFile::encodeName(path) + error), result.errors.constData());
        QCOMPARE(result.exitCode, 1);
    }
}

void TestNetshStandin::dhcpWithoutClient()
{
    if (!whyNoPrivateNetwork.isEmpty())
        QSKIP(qPrintable(whyNoPrivateNetwork));
    // These are the two clients that the expected message names.
    if (!systemProgram(QStringLiteral("dhclient")).isEmpty() || !systemProgram(QStringLiteral("dhcpcd")).isEmpty())
        QSKIP("a DHCP client is installed: the test would start it");
    const QString path = writeScript("pushd interface ip \r\nset address name=\"mnsh-a\" dhcp \r\npopd \r\n");
    const ProgramRun result = runProgram(QStringLiteral(NETSH_STANDIN), {QStringLiteral("-f"), path});
    QCOMPARE(result.errors,
             "netsh: " + QFile::encodeName(path) +
                     " line 2: no DHCP client is installed (looked for dhclient and dhcpcd); mnsh-a was not "
                     "handed to DHCP\n");
    QCOMPARE(result.exitCode, 1);
}

void TestNetshStandin::withoutPrivileges()
{
    if (!whyNoPrivateNetwork.isEmpty())
        QSKIP(qPrintable(whyNoPrivateNetwork));
    if (systemProgram(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv (util-linux) is needed to run as another user");
    // publicCopy() also opens the work folder, without which the other user could not reach the
    // script either.
    const QString netsh = publicCopy();
    QVERIFY(!netsh.isEmpty());
    const QString path = writeScript("pushd interface ip\nadd address name=\"mnsh-a\" addr=10.9.9.17 "
                                     "mask=255.255.255.0\npopd\n");
    // The umask may keep others from reading the script. The run would then fail on opening it,
    // before it came to the missing privilege.
    QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOther));

    const ProgramRun result = runAsNobody(netsh, path);
    QCOMPARE(result.errors,
             "netsh: " + QFile::encodeName(path) +
                     " line 2: changing interface addresses needs root or CAP_NET_ADMIN (see README.md of the "
                     "netsh stand-in)\n");
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(TestNetwork::ipv4Addresses(vethA), QStringList());
}

// What the README advises: the capabilities on the stand-in alone are enough
// (CAP_NET_RAW for the probe that the address is free).
void TestNetshStandin::withFileCapability()
{
    if (!whyNoPrivateNetwork.isEmpty())
        QSKIP(qPrintable(whyNoPrivateNetwork));
    const QString setcap = systemProgram(QStringLiteral("setcap"));
    if (setcap.isEmpty() || systemProgram(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setcap (libcap2-bin) and setpriv (util-linux) are needed");
    const QString netsh = publicCopy();
    QVERIFY(!netsh.isEmpty());
    // "+ep" puts the two capabilities into the permitted and effective sets as the program starts,
    // so it holds them although its user is not root. They are stored as an extended attribute,
    // which some file systems do not keep.
    if (runProgram(setcap, {QStringLiteral("cap_net_admin,cap_net_raw+ep"), netsh}).exitCode != 0)
        QSKIP("this file system keeps no file capabilities");
    const QString path = writeScript("pushd interface ip\nadd address name=\"mnsh-a\" addr=10.9.9.17 "
                                     "mask=255.255.255.0\npopd\n");
    QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOther));

    // The same script and user as in withoutPrivileges(); the capabilities on the file make the
    // difference.
    const ProgramRun result = runAsNobody(netsh, path);
    QCOMPARE(result.errors, QByteArray());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(TestNetwork::ipv4Addresses(vethA), QStringList {QStringLiteral("10.9.9.17/24")});
}

// Another device on the segment (here the peer) answers the probe: the address
// is not added, and the message names the device.
void TestNetshStandin::duplicateAddressRefused()
{
    if (!whyNoPrivateNetwork.isEmpty())
        QSKIP(qPrintable(whyNoPrivateNetwork));
    // The kernel gives a veth end a random MAC address. A fixed one lets the message be compared
    // as a whole.
    QVERIFY(TestNetwork::ip({QStringLiteral("link"), QStringLiteral("set"), vethB, QStringLiteral("address"),
                             QStringLiteral("00:11:22:33:44:77")}));
    // The peer has to hold the address before the script runs, or nobody would answer the probe.
    QVERIFY(addAddress(vethB, QStringLiteral("10.9.9.17/24")));
    const QString path = writeScript("pushd interface ip\nadd address name=\"mnsh-a\" addr=10.9.9.17 "
                                     "mask=255.255.255.0\nadd address name=\"mnsh-a\" addr=10.9.9.18 "
                                     "mask=255.255.255.0\npopd\n");
    const ProgramRun result = runProgram(QStringLiteral(NETSH_STANDIN), {QStringLiteral("-f"), path});
    QCOMPARE(result.errors,
             "netsh: " + QFile::encodeName(path) +
                     " line 2: 10.9.9.17 is already used on the segment by 00:11:22:33:44:77 (duplicate address); it "
                     "was not added\n");
    QCOMPARE(result.exitCode, 1);
    // A free address is added after the probe.
    QCOMPARE(TestNetwork::ipv4Addresses(vethA), QStringList {QStringLiteral("10.9.9.18/24")});
}

// A QCoreApplication is enough for these tests, so they run without a display.
QTEST_GUILESS_MAIN(TestNetshStandin)
#include "tst_netshstandin.moc"
