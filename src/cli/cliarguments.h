#ifndef CLIARGUMENTS_H
#define CLIARGUMENTS_H

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// The exit statuses of miralto-cli, as its help names them.
enum CliExitStatus : int {
    CliSucceeded = 0,
    CliFailed = 1,
    CliUsage = 2,
    // A device did not show the written parameters after its reboot.
    CliNotVerified = 3,
    // The conventional status of a program ended by SIGINT.
    CliInterrupted = 130
};

// What the command line asks for, every value checked.
struct CliRequest
{
    enum Command { Interfaces, Scan, Read, Write, Verify, Plan, Find };

    Command command = Interfaces;
    QString interfaceName;
    // In lower case, as the capture program prints it.
    QString mac;
    QString ip;
    QString newIp;
    QString mask;
    QString gateway;
    // 0: the scan runs until Ctrl-C.
    int seconds = 0;
    // 0: a verification waits until Ctrl-C.
    int timeoutSeconds = 0;
    QString planFile;
    // find: the subnet to search, "A/N".
    QString subnet;
    // Empty: no report is written.
    QString reportFile;
    // The device window's "Configure local address automatically".
    bool temporaryAddress = true;
    bool json = false;
    bool verbose = false;
};

// Reads miralto-cli's command line: a command, then its options (each command
// has its own --help).
class CliArguments
{
    Q_DECLARE_TR_FUNCTIONS(CliArguments)

public:
    enum Outcome { Run, Help, Version, Usage };

    // arguments start with the program's name. Run fills request; Help and
    // Version give the text to print; Usage gives what is wrong.
    static Outcome parse(const QStringList &arguments, CliRequest *request, QString *text);
    // The commands and what each does, for the program's own --help.
    static QString generalHelp();

    // The longest --seconds and --timeout: a day.
    static constexpr int maxSeconds = 24 * 60 * 60;
};

#endif // CLIARGUMENTS_H
