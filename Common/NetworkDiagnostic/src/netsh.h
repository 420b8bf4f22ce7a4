#ifndef NETSH_H
#define NETSH_H

#include <QByteArray>
#include <QObject>

class QFile;
class QProcess;

// Changes an interface's IPv4 configuration through generated netsh scripts run
// by the command interpreter, and keeps a restore script that undoes it.
class Netsh : public QObject
{
    Q_OBJECT

public:
    // Why the last setInterface or runScript failed; NoFailure after a success.
    enum Failure {
        NoFailure,
        Refused, // the name, an address or a script path could not be handed to netsh
        NotRun, // the interpreter did not start, or the code page, the dump or a script failed
        NotFinished, // netsh did not finish in time: the change may have happened in part
        Rejected // netsh or the interpreter reported a failure (lastOutput() says why)
    };
    Q_ENUM(Failure)

    explicit Netsh(QObject *parent = nullptr);

    // Writes the restore script, then writes and runs the change script
    // (tmp.txt beside it). True when the change script ran and neither netsh
    // nor the interpreter reported a failure.
    bool setInterface(const QString &name, const QString &address, const QString &mask, bool dhcp,
                      QFile *restoreScript);
    // Runs "netsh -f" on the script, by its bare name in its own folder; true when it finished in time and neither
    // netsh nor the interpreter reported a failure.
    bool runScript(QFile *script);

    Failure lastFailure() const { return failure; }
    // Whether the last setInterface started its change script, so that the
    // change may have happened (in part) and its restore script is to be run.
    bool lastChangeMayHaveRun() const { return failure == NoFailure || failure == NotFinished || failure == Rejected; }
    // What netsh and the interpreter printed in the last script run, without
    // the interpreter's banner, echo and prompt.
    QString lastOutput() const { return runOutput; }
    // The last failure in words a technician understands (translated), with
    // netsh's own output; empty after a success.
    QString lastFailureText() const;
    // The command that deletes the address from the interface by hand.
    static QString manualDeleteCommand(const QString &name, const QString &address);
    // Runs command through the interpreter, started in workingFolder (the
    // process's own when empty), and collects its standard output. The command
    // reaches it in the console's code page (asked with chcp once per object
    // when the text is not ASCII); a text that code page cannot express is
    // refused with a log line and false, and nothing runs. A run that does not
    // finish in time is ended with every program it started.
    bool runCommand(const QString &command, QByteArray *output, const QString &workingFolder = QString());
    // The same, with the console switched to code page 65001 (UTF-8) first, so
    // that the output is UTF-8. The command text itself is still sent in the
    // console's own code page: the interpreter reads the whole line before
    // chcp runs.
    bool runUtf8Command(const QString &command, QByteArray *output, const QString &workingFolder = QString());

    // The command interpreter program. Windows: cmd.exe in the system folder.
    // Elsewhere: the stand-in "cmd" in the program's own folder. Tests may set
    // another; an empty program brings the default back.
    static QString interpreterProgram();
    static void setInterpreterProgram(const QString &program);

    // Whether text can stand between double quotes in a command text: false when
    // it holds a double quote, a carriage return or a line feed, any of which
    // would end the quoted part or the command line and let the rest run as
    // something else.
    static bool isQuotable(const QString &text);

private:
    // Its tests set the after-XP flag, which is otherwise fixed by the system.
    friend class TestNetsh;

    enum class InterpreterRun { NotStarted, NotFinished, Finished };
    // Runs a command (in the console's code page) through the interpreter,
    // ending it and what it started after the wait limit.
    static InterpreterRun runInterpreter(const QByteArray &command, const QString &workingFolder,
                                         QProcess *interpreter);
    // Runs a script and records how it ended.
    bool runScriptRecorded(QFile *script);
    // A command's bytes, or false with a log line saying why it is refused.
    bool commandBytes(const QString &command, QByteArray *bytes);
    // Text in the console's code page and back, the code page asked first
    // when the text is not ASCII. Without a code page a text that is not
    // ASCII is refused, and output is read in the locale's encoding.
    bool consoleBytes(const QString &text, QByteArray *bytes);
    QString consoleText(const QByteArray &bytes);
    bool knowConsoleCodePage();

    bool afterXp;
    Failure failure = NoFailure;
    QString runOutput;
    // The number chcp printed; empty until a text needed it.
    QByteArray consoleCodePage;
};

#endif // NETSH_H
