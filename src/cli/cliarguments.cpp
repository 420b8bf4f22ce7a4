/*
 * Turns the argument list into a CliRequest, a help or version text, or a usage message. parse
 * answers the general words itself and looks any other first word up in the table of commands();
 * parseCommand then sets up a QCommandLineParser from that row, answers --help, and checks that
 * what is needed is present before the values are read. The checking functions return the text of
 * the first problem, empty when there is none. They fill a local request, which is copied to the
 * caller only after all of them have passed.
 */
#include "cliarguments.h"

#include "addresstext.h"
#include "announcement.h"
#include "ipparameters.h"
#include "searchsubnet.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <functional>
#include <utility>

namespace {

// One row of the table that serves both parsing and help. The summary is kept as its source text
// and translated at each use, so the static table does not fix a language.
struct CommandDefinition
{
    const char *name;
    CliRequest::Command command;
    const char *summary;
    // Its options besides --json, --verbose and --help; the required ones first.
    QStringList options;
    // Counts from the front of options: with 3, read needs interface, mac and ip but not
    // no-temporary-address. Reordering a row's options therefore changes which of them are
    // required.
    int required;
    // The one argument after the command word, if it takes one.
    const char *argument = nullptr;
};

// Option names as QCommandLineParser takes them, without the leading dashes. The table, the help
// texts and the value readers all look options up by these constants.
const QString interfaceOption = QStringLiteral("interface");
const QString secondsOption = QStringLiteral("seconds");
const QString macOption = QStringLiteral("mac");
const QString ipOption = QStringLiteral("ip");
const QString newIpOption = QStringLiteral("new-ip");
const QString maskOption = QStringLiteral("mask");
const QString gatewayOption = QStringLiteral("gateway");
const QString noTemporaryAddressOption = QStringLiteral("no-temporary-address");
const QString timeoutOption = QStringLiteral("timeout");
const QString reportOption = QStringLiteral("report");
const QString subnetOption = QStringLiteral("subnet");
const QString jsonOption = QStringLiteral("json");
const QString verboseOption = QStringLiteral("verbose");

const QVector<CommandDefinition> &commands()
{
    // Built at the first call, when the option names above must already be constructed; any call
    // made after main has started meets that. The order of the rows is the order in the general
    // help. QT_TRANSLATE_NOOP only marks a summary for translation, and its context has to stay
    // the one that CliArguments::tr looks in.
    static const QVector<CommandDefinition> definitions {
            {"interfaces",
             CliRequest::Interfaces,
             QT_TRANSLATE_NOOP("CliArguments",
                               "Lists the PC's network interfaces as Miralto's interface box shows them."),
             {},
             0},
            {"scan",
             CliRequest::Scan,
             QT_TRANSLATE_NOOP("CliArguments",
                               "Captures the announcements of booting devices on the interface and prints each device "
                               "as it is found: its MAC and IP address. Reboot the devices while it runs."),
             {interfaceOption, secondsOption},
             1},
            {"read",
             CliRequest::Read,
             QT_TRANSLATE_NOOP("CliArguments",
                               "Reads the IP address, subnet mask and gateway of the device as CONFIGURE DEVICE does, "
                               "through a temporary address of the PC when the device lies outside the PC's subnet, "
                               "and records them in its log file."),
             {interfaceOption, macOption, ipOption, noTemporaryAddressOption},
             3},
            {"write",
             CliRequest::Write,
             QT_TRANSLATE_NOOP("CliArguments",
                               "Reads the device, then writes new parameters to it as Apply does, without asking. The "
                               "device takes them at its next boot."),
             {interfaceOption, macOption, ipOption, newIpOption, maskOption, gatewayOption, noTemporaryAddressOption},
             6},
            {"verify",
             CliRequest::Verify,
             QT_TRANSLATE_NOOP("CliArguments",
                               "Waits for the device's announcement after its reboot, then reads its parameters back "
                               "as Miralto does after Apply and compares them with those written: verified, or a "
                               "mismatch with what the device reports."),
             {interfaceOption, macOption, ipOption, maskOption, gatewayOption, timeoutOption},
             5},
            {"plan",
             CliRequest::Plan,
             QT_TRANSLATE_NOOP("CliArguments",
                               "Commissions the devices of a plan (CSV: MAC, IP, mask, gateway, name) unattended: each "
                               "device that announces itself and has a row is read, written and, after its reboot, "
                               "verified. Ends when every row is verified or failed, or on Ctrl-C."),
             {interfaceOption, reportOption},
             1,
             "FILE"},
            {"find",
             CliRequest::Find,
             QT_TRANSLATE_NOOP("CliArguments",
                               "Finds the devices already running in a subnet, without a reboot: asks every address of "
                               "the subnet (/24 at most) on the segment, through a temporary address of the PC when it "
                               "has none there, and prints each device that answers and passes config.xml's MAC "
                               "prefix filter with the parameters read from it, or why they were not read."),
             {interfaceOption, subnetOption},
             2},
    };
    return definitions;
}

// The match is exact, upper and lower case included. The pointer leads into the static table,
// which nothing changes, so it stays valid while the program runs.
const CommandDefinition *findCommand(const QString &name)
{
    for (const CommandDefinition &definition : commands()) {
        if (name == QLatin1String(definition.name))
            return &definition;
    }
    return nullptr;
}

// Describes one option for the parser and the help. The branches for verify have to come before
// the general ones, because the same names would otherwise get the texts meant for read and write.
// An option with a third element, the name of its value, takes a value; one without it is a plain
// switch.
QCommandLineOption option(const QString &name, CliRequest::Command command)
{
    // verify names what was written.
    if (command == CliRequest::Verify && name == ipOption)
        return {name, CliArguments::tr("The IP address written to the device, which it announces after its reboot."),
                CliArguments::tr("address")};
    if (command == CliRequest::Verify && name == maskOption)
        return {name, CliArguments::tr("The subnet mask written to the device."), CliArguments::tr("mask")};
    if (command == CliRequest::Verify && name == gatewayOption)
        return {name, CliArguments::tr("The gateway written to the device."), CliArguments::tr("address")};
    // The limit shown is the constant that readSeconds enforces, so the help and the check stay in
    // step.
    if (name == timeoutOption)
        return {name,
                CliArguments::tr("Wait at most S seconds (1 to %1) for the device's announcement; without it the "
                                 "wait lasts until Ctrl-C.")
                        .arg(CliArguments::maxSeconds),
                QStringLiteral("S")};
    if (name == reportOption)
        return {name,
                CliArguments::tr("Write the report (CSV: what was read, written and verified) to this file: "
                                 "its header at the start, so that a file that cannot be written is told at once, "
                                 "its rows at the end."),
                CliArguments::tr("file")};
    if (name == interfaceOption)
        return {name, CliArguments::tr("The PC's network interface, as \"miralto-cli interfaces\" lists it."),
                CliArguments::tr("name")};
    if (name == secondsOption)
        return {name,
                CliArguments::tr("Scan for N seconds (1 to %1); without it the scan runs until Ctrl-C.")
                        .arg(CliArguments::maxSeconds),
                QStringLiteral("N")};
    if (name == macOption)
        return {name, CliArguments::tr("The device's MAC address, for example 00:11:22:33:44:55."),
                QStringLiteral("MAC")};
    if (name == ipOption)
        return {name, CliArguments::tr("The IP address the device announced (its present address)."),
                CliArguments::tr("address")};
    if (name == newIpOption)
        return {name, CliArguments::tr("The device's new IP address."), CliArguments::tr("address")};
    if (name == maskOption)
        return {name, CliArguments::tr("The device's new subnet mask."), CliArguments::tr("mask")};
    if (name == gatewayOption)
        return {name, CliArguments::tr("The device's new gateway (0.0.0.0 for none)."), CliArguments::tr("address")};
    if (name == noTemporaryAddressOption)
        return {name,
                CliArguments::tr("Give the PC no temporary address in the device's subnet (\"Configure local "
                                 "address automatically\" off): the PC must have an address there already.")};
    if (name == subnetOption)
        return {name,
                CliArguments::tr("The subnet to search: its network address and prefix length, /24 or narrower, "
                                 "for example 192.168.0.0/24."),
                QStringLiteral("A/N")};
    if (name == jsonOption)
        return {name, CliArguments::tr("Print one JSON object per line, results and messages alike.")};
    // The fall-through for verboseOption. A new option name without a branch of its own would also
    // end here, as a switch with this text, and would then take no value.
    return {name, CliArguments::tr("Print the program's diagnostics on standard error.")};
}

// What every command's help ends with.
QString epilog()
{
    return QLatin1Char('\n') +
            CliArguments::tr(
                    "Output: results on standard output, one line each; messages (ERROR:, WARNING:, INFO:) on "
                    "standard error. With --json both are one JSON object per line.\n"
                    "\n"
                    "Exit status: 0 when everything asked succeeded; 1 when something failed (standard error says "
                    "why); 2 when the command line or the plan is wrong; 3 when a device did not show the written "
                    "parameters after its reboot (verify, plan); 130 when Ctrl-C ended a command before it was done. "
                    "A scan ended by Ctrl-C ends with 0: that is how a scan without --seconds ends. Ctrl-C stops a "
                    "running capture and takes the PC's temporary address away again before the program ends.\n"
                    "\n"
                    "Working folder: like Miralto, miralto-cli works in the folder it is started in. It reads "
                    "config.xml there, runs the capture program WinDump.exe from there, keeps restore.txt, tmp.txt "
                    "and the device log files there, and changes the PC's address with netsh through the same "
                    "command interpreter as Miralto. Start it in Miralto's working folder. Only one Miralto or "
                    "miralto-cli works in a folder at a time: while another works there (miralto.lock), every "
                    "command but interfaces refuses to start.\n");
}

// Puts the problem on the first line and a pointer to the fitting help on the second: the general
// help while no command is known, otherwise that of the command. Unlike the help and version
// texts, this one ends without a line feed.
CliArguments::Outcome usage(QString *text, const QString &problem, const QString &command)
{
    *text = problem + QLatin1Char('\n') +
            (command.isEmpty() ? CliArguments::tr("\"miralto-cli --help\" lists the commands.")
                               : CliArguments::tr("\"miralto-cli %1 --help\" shows its options.").arg(command));
    return CliArguments::Usage;
}

// Asked about the first word alone. After a command word only -h and --help count, as options of
// that command's parser.
bool isHelpWord(const QString &word)
{
    return word == QLatin1String("--help") || word == QLatin1String("-h") || word == QLatin1String("-?") ||
            word == QLatin1String("help");
}

using IsSet = std::function<bool(const QString &)>;

// A command's help: Qt's usage line names neither the program as it is called nor the command.
QString commandHelp(const QCommandLineParser &parser, const CommandDefinition &definition)
{
    const QString qtHelp = parser.helpText();
    QString usageLine = CliArguments::tr("Usage: miralto-cli %1 [options]").arg(QLatin1String(definition.name));
    if (definition.argument)
        usageLine += QLatin1Char(' ') + QLatin1String(definition.argument);
    // The first line of Qt's text is its usage line. mid starts at the line feed that ends it, so
    // the new usage line takes its place and the rest follows unchanged.
    return usageLine + qtHelp.mid(qtHelp.indexOf(QLatin1Char('\n'))) + epilog();
}

// What the command lacks or has too many of: its argument, its required
// options; empty when nothing.
QString missingOrUnexpected(const QCommandLineParser &parser, const CommandDefinition &definition)
{
    const QString command = QLatin1String(definition.name);
    const QStringList positional = parser.positionalArguments();
    // The command word is itself a positional argument, so a plain command wants one and a command
    // with an argument two. In "scan extra" the wanted count is 1, and at(1) names "extra".
    const int wanted = definition.argument ? 2 : 1;
    if (positional.size() > wanted)
        return CliArguments::tr("Unexpected argument \"%1\".").arg(positional.at(wanted));
    // The command word is in the list by now, so there is at least one positional argument. Too
    // few can only mean that two were wanted, and definition.argument is then not null.
    if (positional.size() < wanted)
        return CliArguments::tr("The command %1 needs the argument %2.")
                .arg(command, QLatin1String(definition.argument));
    // Looks only at whether each required option was given and names the first that is absent, in
    // the table's order. The values are judged later, in readRequest.
    for (int i = 0; i < definition.required; ++i) {
        if (!parser.isSet(definition.options.at(i)))
            return CliArguments::tr("The command %1 needs the option --%2.").arg(command, definition.options.at(i));
    }
    return QString();
}

// --seconds and --timeout: what is wrong with the first that is wrong.
QString readSeconds(const QCommandLineParser &parser, const IsSet &isSet, CliRequest *parsed)
{
    // Each pair ties an option to the field it fills. The binding is const, but it holds a
    // pointer, so the number behind it can still be written. The field of an option that was not
    // given keeps its default.
    for (const auto &[name, seconds] :
         {std::pair(secondsOption, &parsed->seconds), std::pair(timeoutOption, &parsed->timeoutSeconds)}) {
        if (!isSet(name))
            continue;
        bool ok = false;
        *seconds = parser.value(name).toInt(&ok, 10);
        // "0" fails the range, "3x" fails the conversion, and both get the same message. The typed
        // text is filled in last, so a "%2" inside it is not taken for a placeholder.
        if (!ok || *seconds < 1 || *seconds > CliArguments::maxSeconds)
            return CliArguments::tr("--%1 takes a whole number of seconds from 1 to %2, not \"%3\".")
                    .arg(name)
                    .arg(CliArguments::maxSeconds)
                    .arg(parser.value(name).left(40));
    }
    return QString();
}

// --subnet, --mac and --ip: what is wrong with the first that is wrong.
QString readWhereToLook(const QCommandLineParser &parser, const IsSet &isSet, CliRequest *parsed)
{
    if (isSet(subnetOption)) {
        SearchSubnet subnet;
        QString problem = SearchSubnet::parse(parser.value(subnetOption), &subnet);
        if (!problem.isEmpty())
            return problem;
        // The request carries the subnet as SearchSubnet writes it, not as it was typed.
        parsed->subnet = subnet.text();
    }
    if (isSet(macOption)) {
        parsed->mac = parser.value(macOption);
        // This message is translated in the context Controller, not CliArguments. Context and
        // wording together are the key to the translation, so a change of wording here loses it
        // unless the translation follows.
        if (!AddressText::isMacText(parsed->mac))
            return QCoreApplication::translate(
                           "Controller",
                           "\"%1\" is not a MAC address: six pairs of hexadecimal digits separated by colons.")
                    .arg(parsed->mac.left(40));
        // Lowered only after the check, so the message above repeats the text as typed while the
        // request holds one spelling: 00:1A:2B:33:44:55 becomes 00:1a:2b:33:44:55.
        parsed->mac = parsed->mac.toLower();
    }
    if (isSet(ipOption)) {
        parsed->ip = parser.value(ipOption);
        if (!isDeviceAddress(parsed->ip))
            return CliArguments::tr("\"%1\" is no address a device can announce: four numbers from 0 to 255 joined "
                                    "by dots, and no loopback, link-local, multicast or broadcast address.")
                    .arg(parsed->ip.left(40));
    }
    return QString();
}

// write checks the parameters it is to write, verify those the device is to show.
QString readParameters(const QCommandLineParser &parser, CliRequest *parsed)
{
    // The other commands have no mask or gateway option in their rows, so the parser must not be
    // asked for them.
    if (parsed->command != CliRequest::Write && parsed->command != CliRequest::Verify)
        return QString();
    if (parsed->command == CliRequest::Write)
        parsed->newIp = parser.value(newIpOption);
    parsed->mask = parser.value(maskOption);
    parsed->gateway = parser.value(gatewayOption);
    // The address that is checked together with mask and gateway: for write the new one, for
    // verify the one given with --ip. For verify this relies on readWhereToLook having filled
    // parsed->ip before.
    const QString &address = parsed->command == CliRequest::Write ? parsed->newIp : parsed->ip;
    return IpParameters::parse(address, parsed->mask, parsed->gateway, {}, nullptr);
}

// The request of a parsed command line: what is wrong with the first value
// that is wrong, empty when every value is right.
QString readRequest(const QCommandLineParser &parser, const CommandDefinition &definition, const QStringList &options,
                    CliRequest *parsed)
{
    // Asks the parser only about options that were added for this command, since Qt prints a
    // warning for a name it does not know. The readers can thus run for every command and pass
    // over what it does not offer.
    const IsSet isSet = [&options, &parser](const QString &name) {
        return options.contains(name) && parser.isSet(name);
    };
    parsed->command = definition.command;
    parsed->json = isSet(jsonOption);
    parsed->verbose = isSet(verboseOption);
    if (isSet(interfaceOption))
        parsed->interfaceName = parser.value(interfaceOption);
    // The option is a negative, so leaving it out gives true. Commands that do not offer it, such
    // as scan, get true as well.
    parsed->temporaryAddress = !isSet(noTemporaryAddressOption);
    QString problem = readSeconds(parser, isSet, parsed);
    if (!problem.isEmpty())
        return problem;
    // Position 0 is the command word. Position 1 exists because missingOrUnexpected has passed
    // before this function is called.
    if (definition.argument)
        parsed->planFile = parser.positionalArguments().at(1);
    if (isSet(reportOption))
        parsed->reportFile = parser.value(reportOption);
    // This comes before readParameters, which takes the address of verify from parsed->ip. A
    // problem found here is returned first and the parameters are not looked at.
    problem = readWhereToLook(parser, isSet, parsed);
    return problem.isEmpty() ? readParameters(parser, parsed) : problem;
}

// The command line after the command word: its help, or its request.
CliArguments::Outcome parseCommand(const CommandDefinition &definition, const QStringList &arguments,
                                   CliRequest *request, QString *text)
{
    const QString command = QLatin1String(definition.name);
    QCommandLineParser parser;
    parser.setApplicationDescription(CliArguments::tr(definition.summary));
    // Not Qt's help option, which also offers Qt's own options.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, CliArguments::tr("Shows this help."));
    parser.addOption(help);
    // The two common options go behind the row's own. The required ones are counted in
    // definition.options, so adding these does not shift that count.
    const QStringList options = definition.options + QStringList {jsonOption, verboseOption};
    for (const QString &name : options)
        parser.addOption(option(name, definition.command));
    if (definition.argument)
        parser.addPositionalArgument(QLatin1String(definition.argument), CliArguments::tr("The plan file."));
    // The command word is the first positional argument.
    if (!parser.parse(arguments))
        return usage(text, parser.errorText(), command);
    // Help is answered before anything is found missing, so "write --help" works without its six
    // required options. An unknown option beside --help has already ended in the usage message
    // above.
    if (parser.isSet(help)) {
        *text = commandHelp(parser, definition);
        return CliArguments::Help;
    }
    CliRequest parsed;
    // What is present is settled first, because readRequest takes the plan's argument by its
    // position without a check of its own.
    QString problem = missingOrUnexpected(parser, definition);
    if (problem.isEmpty())
        problem = readRequest(parser, definition, options, &parsed);
    if (!problem.isEmpty())
        return usage(text, problem, command);
    *request = parsed;
    return CliArguments::Run;
}

} // namespace

QString CliArguments::generalHelp()
{
    QString text = tr("Usage: miralto-cli COMMAND [options]\n"
                      "Finds network sensor devices on the PC's Ethernet segment and reads and writes their IP "
                      "parameters, as Miralto does, without a window.\n"
                      "\n"
                      "Commands:\n");
    // The width -12 pads the name on the right to twelve characters, so the summaries line up:
    // "scan" gets eight blanks, "interfaces" two. A longer name would push its summary out of
    // line.
    for (const CommandDefinition &definition : commands())
        text += QStringLiteral("  %1 %2\n").arg(QLatin1String(definition.name), -12).arg(tr(definition.summary));
    text += QLatin1Char('\n') + tr("\"miralto-cli COMMAND --help\" shows a command's options.") + QLatin1Char('\n') +
            tr("\"miralto-cli --version\" shows its version.") + QLatin1Char('\n');
    return text + epilog();
}

CliArguments::Outcome CliArguments::parse(const QStringList &arguments, CliRequest *request, QString *text)
{
    // Element 0 is the program's name. value() gives an empty text past the end of the list, so a
    // call without arguments and one with an empty first argument get the same answer.
    const QString first = arguments.value(1);
    if (first.isEmpty())
        return usage(text, tr("No command given."), QString());
    if (isHelpWord(first)) {
        const QString topic = arguments.value(2);
        // Only the bare word help takes a topic: "help scan" leads to the help of scan, while
        // "--help scan" shows the general help.
        if (first != QLatin1String("help") || topic.isEmpty()) {
            *text = generalHelp();
            return Help;
        }
        // Reads "help scan" as "scan --help", so an unknown topic gets the message for an unknown
        // command. The recursion ends: "help help" becomes "help --help", then "--help --help",
        // which shows the general help.
        return parse({arguments.constFirst(), topic, QStringLiteral("--help")}, request, text);
    }
    if (first == QLatin1String("--version")) {
        *text = QStringLiteral("miralto-cli %1\n").arg(QCoreApplication::applicationVersion());
        return Version;
    }
    const CommandDefinition *definition = findCommand(first);
    if (!definition)
        return usage(text, tr("Unknown command \"%1\".").arg(first), QString());
    // The whole list is passed on, program name included: QCommandLineParser skips the first
    // element, and the command word then becomes the first positional argument, which the counts
    // in missingOrUnexpected rely on.
    return parseCommand(*definition, arguments, request, text);
}
