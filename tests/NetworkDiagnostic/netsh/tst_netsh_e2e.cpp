// Netsh through the real stand-ins (cmd, and the netsh beside it) on a veth pair
// in a network namespace of the test's own (privatenetwork.h). Needs root.
#include "logcapture.h"
#include "netsh.h"
#include "testfiles.h"
#include "testnetwork.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The expected script texts in the tests spell both interface names out, so a rename has to be
// made there too.
const QString vethStatic = QStringLiteral("mnsh-e0");
const QString vethDynamic = QStringLiteral("mnsh-e1");

} // namespace

// Each test passes a change to a new Netsh object, then compares three results: the addresses the
// kernel reports, the script files in the work folder and the captured "[NETSH]" log lines.
// initTestCase builds the interfaces once; init resets their addresses and replaces folder and log
// before every test, so no test depends on another's leftovers.
class TestNetshEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void changeThenRestore();
    void dynamicAddressRestoresDhcp();
    void refusedNameChangesNothing();
    void rejectedScriptIsReported();

private:
    QString scriptPath(const QString &name) const;
    QStringList netshLog() const;

    // Empty once the private namespace is entered, otherwise the reason shown for the skip.
    QString whyNoPrivateNetwork;
    std::unique_ptr<QTemporaryDir> work;
    std::unique_ptr<LogCapture> log;
};

void TestNetshEndToEnd::initTestCase()
{
    // Must come before the first ip command, which would otherwise create the links in the host's
    // own network. A skip here skips every test in the class.
    whyNoPrivateNetwork = TestNetwork::enterPrivate();
    if (!whyNoPrivateNetwork.isEmpty())
        QSKIP(qPrintable(whyNoPrivateNetwork));
    QVERIFY(TestNetwork::ip({QStringLiteral("link"), QStringLiteral("add"), vethStatic, QStringLiteral("type"),
                             QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), vethDynamic}));
    // A veth end has carrier only while its peer is up as well.
    for (const QString &veth : {vethStatic, vethDynamic})
        QVERIFY(TestNetwork::ip({QStringLiteral("link"), QStringLiteral("set"), veth, QStringLiteral("up")}));
    // Set through the class, so it holds for the Netsh object each test creates.
    Netsh::setInterpreterProgram(QStringLiteral(CMD_STANDIN));
}

void TestNetshEndToEnd::init()
{
    for (const QString &veth : {vethStatic, vethDynamic})
        QVERIFY(TestNetwork::ip({QStringLiteral("addr"), QStringLiteral("flush"), QStringLiteral("dev"), veth}));
    QVERIFY(TestNetwork::ip({QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.10.0.5/24"),
                             QStringLiteral("dev"), vethStatic}));
    // A lifetime makes the kernel mark the address dynamic, as a DHCP lease is.
    QVERIFY(TestNetwork::ip({QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.30.0.5/24"),
                             QStringLiteral("dev"), vethDynamic, QStringLiteral("valid_lft"), QStringLiteral("300"),
                             QStringLiteral("preferred_lft"), QStringLiteral("300")}));
    work = std::make_unique<QTemporaryDir>();
    QVERIFY(work->isValid());
    // The space puts every script path at risk of being split in two if it is passed on unquoted.
    QVERIFY(QDir(work->path()).mkpath(QStringLiteral("working folder")));
    log = std::make_unique<LogCapture>();
}

void TestNetshEndToEnd::cleanup()
{
    log.reset();
    work.reset();
}

// An empty name gives the folder itself, which refusedNameChangesNothing uses.
QString TestNetshEndToEnd::scriptPath(const QString &name) const
{
    return work->filePath(QStringLiteral("working folder/") + name);
}

QStringList TestNetshEndToEnd::netshLog() const
{
    return log->linesStartingWith(QStringLiteral("[NETSH]"));
}

void TestNetshEndToEnd::changeThenRestore()
{
    Netsh netsh;
    QFile restore(scriptPath(QStringLiteral("restore.txt")));
    QVERIFY(netsh.setInterface(vethStatic, QStringLiteral("10.20.0.17"), QStringLiteral("255.255.255.0"), false,
                               &restore));
    QCOMPARE(TestNetwork::ipv4Addresses(vethStatic),
             QStringList({QStringLiteral("10.10.0.5/24"), QStringLiteral("10.20.0.17/24")}));
    QCOMPARE(readFile(restore.fileName()),
             QByteArray("pushd interface ip \r\n"
                        "delete address name=\"mnsh-e0\" addr=10.20.0.17\r\n"
                        "popd \r\n"));
    // The change script is written as tmp.txt in the restore file's folder.
    QCOMPARE(readFile(scriptPath(QStringLiteral("tmp.txt"))),
             QByteArray("pushd interface ip \r\n"
                        "add address name=\"mnsh-e0\" addr=10.20.0.17 mask=255.255.255.0\r\n"
                        "popd \r\n"));
    QCOMPARE(netshLog(), QStringList {QStringLiteral("[NETSH] Interface reconfiguration OK")});

    QVERIFY(netsh.runScript(&restore));
    QCOMPARE(TestNetwork::ipv4Addresses(vethStatic), QStringList {QStringLiteral("10.10.0.5/24")});
    QCOMPARE(TestNetwork::ipv4Addresses(vethDynamic), QStringList {QStringLiteral("10.30.0.5/24")});
}

void TestNetshEndToEnd::dynamicAddressRestoresDhcp()
{
    Netsh netsh;
    QFile restore(scriptPath(QStringLiteral("restore.txt")));
    QVERIFY(netsh.setInterface(vethDynamic, QStringLiteral("10.40.0.17"), QStringLiteral("255.255.0.0"), false,
                               &restore));
    QCOMPARE(TestNetwork::ipv4Addresses(vethDynamic),
             QStringList({QStringLiteral("10.30.0.5/24"), QStringLiteral("10.40.0.17/16")}));
    // Not run here: the dhcp line would start whatever DHCP client is installed.
    QCOMPARE(readFile(restore.fileName()),
             QByteArray("pushd interface ip \r\n"
                        "set address name=\"mnsh-e1\" dhcp \r\n"
                        "delete address name=\"mnsh-e1\" addr=10.40.0.17\r\n"
                        "popd \r\n"));
}

void TestNetshEndToEnd::refusedNameChangesNothing()
{
    Netsh netsh;
    QFile restore(scriptPath(QStringLiteral("restore.txt")));
    const QString name =
            vethStatic + QLatin1String("\" addr=10.50.0.17 mask=255.255.255.0\r\nadd address name=\"") + vethStatic;
    QVERIFY(!netsh.setInterface(name, QStringLiteral("10.20.0.17"), QStringLiteral("255.255.255.0"), false, &restore));
    QCOMPARE(TestNetwork::ipv4Addresses(vethStatic), QStringList {QStringLiteral("10.10.0.5/24")});
    // The refusal comes before any file is written, so not even a restore script exists.
    QVERIFY(QDir(scriptPath(QString())).isEmpty());
    QCOMPARE(netshLog().last(), QStringLiteral("[NETSH] Interface reconfiguration aborted"));
}

// netsh's own failures count: the change fails with netsh's reason, and the
// restore script is there to undo whatever did happen.
void TestNetshEndToEnd::rejectedScriptIsReported()
{
    Netsh netsh;
    QFile restore(scriptPath(QStringLiteral("restore.txt")));
    QVERIFY(!netsh.setInterface(QStringLiteral("mnsh-none"), QStringLiteral("10.20.0.17"),
                                QStringLiteral("255.255.255.0"), false, &restore));
    QCOMPARE(netshLog().first(), QStringLiteral("[NETSH] Interface reconfiguration failed"));
    QCOMPARE(netsh.lastFailure(), Netsh::Rejected);
    // True despite the failure, because the script did reach netsh and part of it could have taken
    // effect.
    QVERIFY(netsh.lastChangeMayHaveRun());
    QVERIFY2(netsh.lastFailureText().contains(QStringLiteral("there is no interface named \"mnsh-none\"")),
             qPrintable(netsh.lastFailureText()));
    QCOMPARE(TestNetwork::ipv4Addresses(vethStatic), QStringList {QStringLiteral("10.10.0.5/24")});
    // Not named in the dump: taken to be on DHCP.
    QVERIFY(readFile(restore.fileName()).contains("set address name=\"mnsh-none\" dhcp \r\n"));
}

// Runs on a QCoreApplication, so no display is needed. The .moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestNetshEndToEnd)
#include "tst_netsh_e2e.moc"
