// miralto-cli's command line: each command with its options, the values
// checked before anything touches the network, help per command, and the
// refusals with what is wrong.
#include "cliarguments.h"

#include <QtTest>

namespace {

// A complete, valid read command line. The refusal rows copy it and spoil one value, so the
// refusal they get can only come from that value.
const QStringList readDevice {"miralto-cli",       "read", "--interface", "eth0", "--mac",
                              "00:11:22:aa:bb:cc", "--ip", "192.168.0.10"};

QStringList writeDevice(const QStringList &changed = {})
{
    // The order matters: --gateway and its value stay last, at indexes 12 and 13, because the row
    // "no gateway" cuts them off by keeping the first 12 entries.
    QStringList arguments {"miralto-cli", "write",        "--interface", "eth0",         "--mac",  "00:11:22:aa:bb:cc",
                           "--ip",        "192.168.0.10", "--new-ip",    "192.168.1.20", "--mask", "255.255.255.0",
                           "--gateway",   "192.168.1.1"};
    // Name only options that the list above holds: for another one indexOf gives -1, and the value
    // would land at index 0, over the program name. An option left without a value at the end of
    // changed is ignored.
    for (int i = 0; i + 1 < changed.size(); i += 2)
        arguments[arguments.indexOf(changed.at(i)) + 1] = changed.at(i + 1);
    return arguments;
}

} // namespace

// Checks CliArguments::parse alone, by its three outcomes: Run with a filled request, Usage with a
// problem text, Help with a help text. No command is carried out, so the interface names and files
// in the rows need not exist.
class TestCliArguments : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: a slot ending in _data is not a test itself but fills the
    // table, and the slot without the ending runs once per row. Renaming one of a pair means
    // renaming the other.
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void help_data();
    void help();
};

// Each row holds a command line and the whole request expected from it, defaults included, so an
// option that leaks into a field it does not belong to fails the row too.
void TestCliArguments::accepted_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The command travels as int, which needs no metatype declaration for the enum; the rows and
    // the comparison both cast.
    QTest::addColumn<int>("command");
    // interface, mac, ip, new ip, mask, gateway
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("temporaryAddress");
    QTest::addColumn<bool>("json");
    // timeout, plan, report
    QTest::addColumn<QStringList>("more");

    // Six empty texts, in the order of the values column: what a command leaves in the request
    // when it is given none of these options.
    const QStringList none {"", "", "", "", "", ""};
    // The timeout is compared as text, so "0" is the number 0 that the request holds when
    // --timeout is not given.
    const QStringList noMore {"0", "", ""};
    QTest::newRow("interfaces") << QStringList {"miralto-cli", "interfaces"} << int(CliRequest::Interfaces) << none << 0
                                << true << false << noMore;
    // The interface name holds a space and must arrive whole, as one argument. Without --seconds
    // the request carries 0.
    QTest::newRow("scan until Ctrl-C") << QStringList {"miralto-cli", "scan", "--interface", "lab pc"}
                                       << int(CliRequest::Scan) << QStringList {"lab pc", "", "", "", "", ""} << 0
                                       << true << false << noMore;
    // 86400 is 24 * 60 * 60, the largest value taken; the refusal rows try 86401. The row also
    // covers the spelling --interface=eth0 and options in another order.
    QTest::newRow("scan for a day, options first")
            << QStringList {"miralto-cli", "scan", "--json", "--seconds", "86400", "--interface=eth0"}
            << int(CliRequest::Scan) << QStringList {"eth0", "", "", "", "", ""} << 86400 << true << true << noMore;
    // The MAC is given in capitals and expected in lower case: the request holds one spelling,
    // whatever was typed.
    QTest::newRow("read, MAC in capitals")
            << QStringList {"miralto-cli",       "read", "--interface", "eth0", "--mac",
                            "00:11:22:AA:BB:CC", "--ip", "192.168.0.10"}
            << int(CliRequest::Read) << QStringList {"eth0", "00:11:22:aa:bb:cc", "192.168.0.10", "", "", ""} << 0
            << true << false << noMore;
    QTest::newRow("write") << writeDevice() << int(CliRequest::Write)
                           << QStringList {"eth0",         "00:11:22:aa:bb:cc", "192.168.0.10",
                                           "192.168.1.20", "255.255.255.0",     "192.168.1.1"}
                           << 0 << true << false << noMore;
    QTest::newRow("write without temporary address, no gateway")
            << writeDevice({"--gateway", "0.0.0.0"}) + QStringList {"--no-temporary-address", "--json"}
            << int(CliRequest::Write)
            << QStringList {"eth0", "00:11:22:aa:bb:cc", "192.168.0.10", "192.168.1.20", "255.255.255.0", "0.0.0.0"}
            << 0 << false << true << noMore;
    // Verify takes no new address, so the fourth value stays empty. The 60 belongs to --timeout
    // and must not show up in seconds, which stays 0.
    QTest::newRow("verify for a minute")
            << QStringList {"miralto-cli", "verify", "--interface", "eth0",      "--mac",   "00:11:22:aa:bb:cc", "--ip",
                            "10.1.2.3",    "--mask", "255.0.0.0",   "--gateway", "0.0.0.0", "--timeout",         "60"}
            << int(CliRequest::Verify)
            << QStringList {"eth0", "00:11:22:aa:bb:cc", "10.1.2.3", "", "255.0.0.0", "0.0.0.0"} << 0 << true << false
            << QStringList {"60", "", ""};
    // The plan file is a bare argument between two options, with a space in its name; it must not
    // be taken for the value of either option.
    QTest::newRow("plan with report") << QStringList {"miralto-cli",   "plan",     "--interface", "eth0",
                                                      "cabinet 7.csv", "--report", "out.csv"}
                                      << int(CliRequest::Plan) << QStringList {"eth0", "", "", "", "", ""} << 0 << true
                                      << false << QStringList {"0", "cabinet 7.csv", "out.csv"};
}

void TestCliArguments::accepted()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, command);
    QFETCH(QStringList, values);
    QFETCH(int, seconds);
    QFETCH(bool, temporaryAddress);
    QFETCH(bool, json);
    QFETCH(QStringList, more);

    CliRequest request;
    QString text;
    // The outcome is compared first: QCOMPARE leaves the function when it fails, so the fields are
    // looked at only after a successful parse.
    QCOMPARE(CliArguments::parse(arguments, &request, &text), CliArguments::Run);
    QCOMPARE(text, QString());
    QCOMPARE(int(request.command), command);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. The order must match the values column.
    QCOMPARE((QStringList {request.interfaceName, request.mac, request.ip, request.newIp, request.mask,
                           request.gateway}),
             values);
    QCOMPARE(request.seconds, seconds);
    QCOMPARE(request.temporaryAddress, temporaryAddress);
    QCOMPARE(request.json, json);
    QCOMPARE((QStringList {QString::number(request.timeoutSeconds), request.planFile, request.reportFile}), more);
    // No row passes --verbose, so it has no column and must stay off throughout.
    QVERIFY(!request.verbose);
}

// Every refusal names what is wrong and where to look; nothing is half taken.
void TestCliArguments::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A part of the message is enough, as the test searches for it; a row can pin the full wording
    // or only the value that must be named.
    QTest::addColumn<QString>("problem");

    // The line break in the expected text also pins that the hint to the help follows on a line of
    // its own.
    QTest::newRow("no command") << QStringList {"miralto-cli"} << "No command given.\n\"miralto-cli --help\"";
    QTest::newRow("unknown command") << QStringList {"miralto-cli", "frobnicate"}
                                     << "Unknown command \"frobnicate\".\n\"miralto-cli --help\" lists the commands.";
    QTest::newRow("unknown option") << QStringList {"miralto-cli", "scan", "--interface", "eth0", "--colour"}
                                    << "Unknown option 'colour'";
    QTest::newRow("option without its value") << QStringList {"miralto-cli", "scan", "--interface"} << "interface";
    QTest::newRow("no interface") << QStringList {"miralto-cli", "scan"}
                                  << "The command scan needs the option --interface.\n\"miralto-cli scan --help\" "
                                     "shows its options.";
    QTest::newRow("no MAC") << QStringList {"miralto-cli", "read", "--interface", "eth0", "--ip", "192.168.0.10"}
                            << "The command read needs the option --mac.";
    // Keeps indexes 0 to 11, up to the mask's value, which drops --gateway together with its
    // address.
    QTest::newRow("no gateway") << QStringList(writeDevice().mid(0, 12))
                                << "The command write needs the option --gateway.";
    QTest::newRow("stray argument") << QStringList {"miralto-cli", "scan", "--interface", "eth0", "now"}
                                    << "Unexpected argument \"now\".";
    // replaceInStrings changes the list it is called on, hence the copy of the constant list.
    QTest::newRow("five MAC groups") << QStringList(readDevice).replaceInStrings("00:11:22:aa:bb:cc", "00:11:22:aa:bb")
                                     << "\"00:11:22:aa:bb\" is not a MAC address";
    QTest::newRow("loopback device") << QStringList(readDevice).replaceInStrings("192.168.0.10", "127.0.0.1")
                                     << "\"127.0.0.1\" is no address a device can announce";
    QTest::newRow("leading zero") << QStringList(readDevice).replaceInStrings("192.168.0.10", "192.168.0.010")
                                  << "\"192.168.0.010\" is no address";
    // 0 is what the request carries when --seconds is absent, so it cannot be asked for by hand.
    QTest::newRow("no seconds") << QStringList {"miralto-cli", "scan", "--interface", "eth0", "--seconds", "0"}
                                << "--seconds takes a whole number of seconds from 1 to 86400, not \"0\".";
    QTest::newRow("more than a day") << QStringList {"miralto-cli", "scan", "--interface", "e", "--seconds", "86401"}
                                     << "not \"86401\"";
    QTest::newRow("seconds in words") << QStringList {"miralto-cli", "scan", "--interface", "e", "--seconds", "ten"}
                                      << "not \"ten\"";
    // The new parameters get the device window's own checks and words.
    QTest::newRow("mask with a hole") << writeDevice({"--mask", "255.0.255.0"})
                                      << "The subnet mask 255.0.255.0 is not valid";
    QTest::newRow("gateway in words") << writeDevice({"--gateway", "none"})
                                      << "The gateway \"none\" is not an IPv4 address.";
    QTest::newRow("gateway elsewhere") << writeDevice({"--gateway", "10.0.0.1"}) << "10.0.0.1";
    QTest::newRow("network address") << writeDevice({"--new-ip", "192.168.1.0"}) << "192.168.1.0";
    // No address is written that the device could never be listed, read or verified at again.
    QTest::newRow("loopback new address")
            << writeDevice({"--new-ip", "127.0.0.5", "--mask", "255.0.0.0", "--gateway", "0.0.0.0"})
            << "The IP address 127.0.0.5 cannot be given to a device: it is a loopback";
    QTest::newRow("link-local new address")
            << writeDevice({"--new-ip", "169.254.0.9", "--mask", "255.255.0.0", "--gateway", "0.0.0.0"})
            << "The IP address 169.254.0.9 cannot be given to a device: it is a link-local";
    QTest::newRow("gateway on the network address")
            << writeDevice({"--gateway", "192.168.1.0"}) << "The gateway 192.168.1.0 is the network address";
    QTest::newRow("plan without its file") << QStringList {"miralto-cli", "plan", "--interface", "eth0"}
                                           << "The command plan needs the argument FILE.";
    // "a" is taken as the plan file, so the message must name the second one.
    QTest::newRow("plan with two files") << QStringList {"miralto-cli", "plan", "--interface", "eth0", "a", "b"}
                                         << "Unexpected argument \"b\".";
    QTest::newRow("verify a mask with a hole")
            << QStringList {"miralto-cli",  "verify", "--interface", "e",         "--mac",  "00:11:22:aa:bb:cc", "--ip",
                            "192.168.0.20", "--mask", "255.0.255.0", "--gateway", "0.0.0.0"}
            << "The subnet mask 255.0.255.0 is not valid";
    QTest::newRow("no timeout")
            << QStringList {"miralto-cli",       "verify",  "--interface",  "e",      "--mac",
                            "00:11:22:aa:bb:cc", "--ip",    "192.168.0.20", "--mask", "255.255.255.0",
                            "--gateway",         "0.0.0.0", "--timeout",    "0"}
            << "--timeout takes a whole number of seconds from 1 to 86400, not \"0\".";
}

void TestCliArguments::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, problem);

    CliRequest request;
    // A marker that no row uses as an interface name: if it is still there afterwards, parse did
    // not write the name into the request before it refused.
    request.interfaceName = QStringLiteral("untouched");
    QString text;
    QCOMPARE(CliArguments::parse(arguments, &request, &text), CliArguments::Usage);
    QVERIFY2(text.contains(problem), qPrintable(text));
    QCOMPARE(request.interfaceName, QStringLiteral("untouched"));
}

// The program's help lists the commands; a command's help its own options,
// and both the exit statuses and the working folder.
void TestCliArguments::help_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("notShown");

    // Texts expected in the program's help as well as in a command's; the rows that add this list
    // check both kinds.
    const QStringList always {"Exit status: 0 when everything asked succeeded",
                              "2 when the command line or the plan is wrong",
                              "3 when a device did not show the written parameters",
                              "130 when Ctrl-C",
                              "Working folder",
                              "WinDump.exe"};
    QTest::newRow("program") << QStringList {"miralto-cli", "--help"}
                             << always + QStringList {"interfaces",     "scan",
                                                      "read",           "write",
                                                      "COMMAND --help", "\"miralto-cli --version\" shows its version."}
                             << QStringList {"--new-ip"};
    QTest::newRow("help alone") << QStringList {"miralto-cli", "help"} << QStringList {"Commands:"} << QStringList();
    QTest::newRow("scan") << QStringList {"miralto-cli", "scan", "--help"}
                          << always + QStringList {"--interface <name>", "--seconds <N>", "--json", "--verbose"}
                          << QStringList {"--mac", "--new-ip"};
    QTest::newRow("write, asked by help")
            << QStringList {"miralto-cli", "help", "write"}
            << QStringList {"--new-ip <address>", "--no-temporary-address", "Apply"} << QStringList {"--seconds <N>"};
    QTest::newRow("verify") << QStringList {"miralto-cli", "verify", "--help"}
                            << QStringList {"--timeout <S>", "--mask <mask>", "The subnet mask written to the device."}
                            << QStringList {"--new-ip", "--seconds <N>"};
    QTest::newRow("plan") << QStringList {"miralto-cli", "help", "plan"}
                          << QStringList {"--report <file>", "FILE", "The plan file.", "unattended"}
                          << QStringList {"--mac"};
    // Help wins over checking: "x" is no MAC address, and --interface and --ip are missing, yet
    // the outcome must be Help and not Usage.
    QTest::newRow("read with -h among its options")
            << QStringList {"miralto-cli", "read", "--mac", "x", "-h"} << QStringList {"--ip <address>", "CONFIGURE"}
            << QStringList {"--new-ip"};
}

void TestCliArguments::help()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);

    CliRequest request;
    QString text;
    QCOMPARE(CliArguments::parse(arguments, &request, &text), CliArguments::Help);
    for (const QString &part : shown)
        QVERIFY2(text.contains(part), qPrintable(part + QLatin1String(" missing in:\n") + text));
    // The full help text is printed on a failure, since the missing or surplus part alone would
    // not show which help was returned.
    for (const QString &part : notShown)
        QVERIFY2(!text.contains(part), qPrintable(part + QLatin1String(" shown in:\n") + text));
}

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestCliArguments)
#include "tst_cliarguments.moc"
