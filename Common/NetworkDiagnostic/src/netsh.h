#ifndef NETSH_H
#define NETSH_H

#include <QByteArray>
#include <QObject>

class QFile;

// Changes an interface's IPv4 configuration through generated netsh scripts run
// by the command interpreter, and keeps a restore script that undoes it.
class Netsh : public QObject
{
    Q_OBJECT

public:
    explicit Netsh(QObject *parent = nullptr);

    // Writes the restore script, then writes and runs the change script
    // (tmp.txt beside it). True when the change script ran.
    bool setInterface(const QString &name, const QString &address, const QString &mask, bool dhcp,
                      QFile *restoreScript);
    // Runs "netsh -f" on the script; true when the interpreter finished in time.
    bool runScript(QFile *script);
    // Runs command through the interpreter and collects its standard output.
    // The command reaches it in the console's code page (asked with chcp once
    // per object when the text is not ASCII); a text that code page cannot
    // express is refused with a log line and false, and nothing runs.
    bool runCommand(const QString &command, QByteArray *output);
    // The same, with the console switched to code page 65001 (UTF-8) first, so
    // that the output is UTF-8. The command text itself is still sent in the
    // console's own code page: the interpreter reads the whole line before
    // chcp runs.
    bool runUtf8Command(const QString &command, QByteArray *output);

    // The command interpreter program. Windows: "cmd". Elsewhere: the stand-in
    // "cmd" in the program's own folder. Tests and the lab may set another; an
    // empty program brings the default back.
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

    bool commandBytes(const QString &command, QByteArray *bytes);

    bool afterXp;
    // The number chcp printed; empty until a command needed it.
    QByteArray consoleCodePage;
};

#endif // NETSH_H
