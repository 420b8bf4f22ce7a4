#include "netsh.h"

#include "addresstext.h"
#include "consolecodepage.h"
#include "netshoutput.h"
#include "processkill.h"
#include "windowsversion.h"

#ifdef Q_OS_WIN
#include "win32/systemfolder.h"
#endif

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>

#include <algorithm>

namespace {

const int interpreterStartWaitMs = 1000;
const int interpreterFinishWaitMs = 8000;

// Windows' own cmd and netsh, by their full paths: Miralto runs as
// administrator, and a bare name would find a cmd.exe or netsh.bat placed in
// the working folder first. Elsewhere the build stages stand-ins beside the
// program, and the interpreter stand-in runs its own netsh for the bare word.
#ifdef Q_OS_WIN
QString systemFolder()
{
    const std::wstring folder = win32::systemFolder();
    return QString::fromStdWString(folder);
}

QString defaultInterpreterProgram()
{
    return systemFolder() + QLatin1String("\\cmd.exe");
}

QString netshCommandWord()
{
    return QLatin1Char('"') + systemFolder() + QLatin1String("\\netsh.exe\"");
}
#else
QString defaultInterpreterProgram()
{
    return QCoreApplication::applicationDirPath() + QLatin1String("/cmd");
}

QString netshCommandWord()
{
    return QStringLiteral("netsh");
}
#endif

// Set by tests and the lab before any run; the mutex keeps a late change safe
// for a thread that is about to start the interpreter.
struct InterpreterSetting
{
    QMutex mutex;
    QString program;
};

InterpreterSetting &interpreterSetting()
{
    static InterpreterSetting setting;
    return setting;
}

} // namespace

// A leading zero reads as octal to some Windows address parsers and is
// refused by others.
namespace {

bool isEmptyOrDottedQuad(const QString &text)
{
    return text.isEmpty() || AddressText::parseDottedQuad(text);
}

// ASCII reads the same in every code page, so only other texts need one.
bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// Writes a script byte for byte: its lines already end in "\r\n", which a
// text-mode file on Windows would turn into "\r\r\n". False unless all of it
// reached the file.
bool writeScript(QFile *file, const QByteArray &bytes)
{
    if (!file->open(QIODevice::WriteOnly))
        return false;
    const bool written = file->write(bytes) == bytes.size();
    file->close();
    return written && file->error() == QFileDevice::NoError;
}

QString changeScriptPath(const QFile *restoreScript)
{
    return QFileInfo(*restoreScript).absolutePath() + QLatin1String("/tmp.txt");
}

bool acceptsChange(const QString &name, const QString &address, const QString &mask, const QFile *restoreScript)
{
    if (!Netsh::isQuotable(name)) {
        qDebug() << "[NETSH] Refused interface name :" << name;
        return false;
    }
    if (!isEmptyOrDottedQuad(address) || !isEmptyOrDottedQuad(mask)) {
        qDebug() << "[NETSH] Refused address or mask :" << address << mask;
        return false;
    }
    if (!restoreScript)
        return false;
    // Both scripts are later handed to netsh by name between double quotes; a
    // change whose restore could never run is not made.
    for (const QString &path : {restoreScript->fileName(), changeScriptPath(restoreScript)}) {
        if (!Netsh::isQuotable(QFileInfo(path).fileName())) {
            qDebug() << "[NETSH] Refused script path :" << path;
            return false;
        }
    }
    return true;
}

} // namespace

Netsh::Netsh(QObject *parent)
    : QObject(parent)
    , afterXp(WindowsVersion::runningIsAfterXp())
{ }

bool Netsh::setInterface(const QString &name, const QString &address, const QString &mask, bool dhcp,
                         QFile *restoreScript)
{
    runOutput.clear();
    if (!acceptsChange(name, address, mask, restoreScript)) {
        failure = Refused;
        qDebug() << "[NETSH] Interface reconfiguration aborted";
        return false;
    }

    QByteArray output;
    consoleCodePage.clear();
    bool dumped =
            runCommand(QStringLiteral("chcp \r\n"), &output) && NetshOutput::parseCodePage(output, &consoleCodePage);
    dumped = dumped && runUtf8Command(QStringLiteral("netsh interface ip dump \r\n"), &output);

    const QString quotedName = QLatin1String("name=\"") + name + QLatin1Char('"');
    // netsh reads its script in the console's code page.
    QByteArray restoreBytes;
    bool restoreWritten = false;
    if (dumped) {
        QString restore = QStringLiteral("pushd interface ip \r\n");
        if (NetshOutput::dumpShowsDhcp(output, name))
            restore += QLatin1String("set address ") + quotedName + QLatin1String(" dhcp \r\n");
        restore += QLatin1String("delete address ") + quotedName + QLatin1String(" addr=") + address +
                QLatin1String("\r\n");
        restore += QLatin1String("popd \r\n");
        restoreWritten = consoleBytes(restore, &restoreBytes) && writeScript(restoreScript, restoreBytes);
    }

    QString change = QStringLiteral("pushd interface ip \r\n");
    if (dhcp) {
        change += QLatin1String("set address ") + quotedName + QLatin1String(" dhcp \r\n");
    } else {
        change += QLatin1String("add address ") + quotedName + QLatin1String(" addr=") + address +
                QLatin1String(" mask=") + mask;
        if (afterXp)
            change += QLatin1String(" store=active ");
        change += QLatin1String("\r\n");
    }
    change += QLatin1String("popd \r\n");

    QFile changeScript(changeScriptPath(restoreScript));
    QByteArray changeBytes;
    if (!restoreWritten || !consoleBytes(change, &changeBytes) || !writeScript(&changeScript, changeBytes)) {
        failure = NotRun;
        qDebug() << "[NETSH] Interface reconfiguration aborted";
        return false;
    }
    if (runScriptRecorded(&changeScript)) {
        qDebug() << "[NETSH] Interface reconfiguration OK";
        return true;
    }
    qDebug() << "[NETSH] Interface reconfiguration failed";
    qDebug() << "[NETSH] Output :" << runOutput;
    return false;
}

bool Netsh::runScript(QFile *script)
{
    runOutput.clear();
    return runScriptRecorded(script);
}

// The script by its bare name, in the interpreter's working folder: a folder
// name the console's code page cannot express still works.
bool Netsh::runScriptRecorded(QFile *script)
{
    failure = Refused;
    if (!script)
        return false;
    const QFileInfo file(*script);
    if (!isQuotable(file.fileName())) {
        qDebug() << "[NETSH] Refused script path :" << script->fileName();
        return false;
    }
    const QString command = netshCommandWord() + QLatin1String(" -f \"") + file.fileName() + QLatin1String("\" \r\n");
    QByteArray bytes;
    if (!commandBytes(command, &bytes)) {
        failure = NotRun;
        return false;
    }
    QProcess interpreter;
    const InterpreterRun run = runInterpreter(bytes, file.absolutePath(), &interpreter);
    if (run == InterpreterRun::NotStarted) {
        failure = NotRun;
        return false;
    }
    // netsh writes its messages to standard output on Windows, the stand-in to
    // standard error: both tell why, in the console's code page.
    runOutput = consoleText(NetshOutput::commandOutput(interpreter.readAllStandardOutput(), "-f \"") + '\n' +
                            interpreter.readAllStandardError())
                        .trimmed();
    if (run == InterpreterRun::NotFinished)
        failure = NotFinished;
    else if (interpreter.exitStatus() != QProcess::NormalExit || interpreter.exitCode() != 0)
        failure = Rejected;
    else
        failure = NoFailure;
    return failure == NoFailure;
}

QString Netsh::lastFailureText() const
{
    QString text;
    switch (failure) {
    case NoFailure:
        return QString();
    case Refused:
        text = tr("the interface name, the address or the folder cannot be handed to netsh");
        break;
    case NotRun:
        text = tr("netsh could not be run (command interpreter, code page, configuration dump or script file)");
        break;
    case NotFinished:
        text = tr("netsh did not finish within %1 s").arg(interpreterFinishWaitMs / 1000);
        break;
    case Rejected:
        text = tr("netsh reported a failure");
        break;
    }
    return runOutput.isEmpty() ? text : text + QLatin1String(": ") + runOutput;
}

QString Netsh::manualDeleteCommand(const QString &name, const QString &address)
{
    return QLatin1String("netsh interface ip delete address name=\"") + name + QLatin1String("\" addr=") + address;
}

bool Netsh::runCommand(const QString &command, QByteArray *output, const QString &workingFolder)
{
    QByteArray bytes;
    if (!commandBytes(command, &bytes))
        return false;
    QProcess interpreter;
    if (runInterpreter(bytes, workingFolder, &interpreter) != InterpreterRun::Finished)
        return false;
    if (output)
        *output = interpreter.readAllStandardOutput();
    return true;
}

Netsh::InterpreterRun Netsh::runInterpreter(const QByteArray &command, const QString &workingFolder,
                                            QProcess *interpreter)
{
    if (!workingFolder.isEmpty())
        interpreter->setWorkingDirectory(workingFolder);
    interpreter->start(interpreterProgram(), QStringList(), QIODevice::ReadWrite);
    if (!interpreter->waitForStarted(interpreterStartWaitMs))
        return InterpreterRun::NotStarted;
    // Taken in before it reads its command, so that a program it starts ends
    // with it when the wait runs out.
    ProcessKill::ProcessTree tree;
    if (!tree.adopt(interpreter->processId()))
        qDebug() << "[NETSH] The programs the interpreter starts cannot be ended with it";
    interpreter->write(command);
    // End of input makes the interpreter run what it read and end.
    interpreter->closeWriteChannel();
    if (interpreter->waitForFinished(interpreterFinishWaitMs))
        return InterpreterRun::Finished;
    tree.killAll();
    interpreter->kill();
    interpreter->waitForFinished();
    return InterpreterRun::NotFinished;
}

// The interpreter reads its input in the console's code page, asked with chcp
// once per object when a text needs it.
bool Netsh::commandBytes(const QString &command, QByteArray *bytes)
{
    if (consoleBytes(command, bytes))
        return true;
    if (consoleCodePage.isEmpty())
        qDebug() << "[NETSH] Console code page unknown, command refused :" << command;
    else
        qDebug() << "[NETSH] Command refused, code page" << QString::fromLatin1(consoleCodePage)
                 << "cannot express :" << command;
    return false;
}

bool Netsh::knowConsoleCodePage()
{
    QByteArray output;
    if (consoleCodePage.isEmpty() && runCommand(QStringLiteral("chcp \r\n"), &output))
        NetshOutput::parseCodePage(output, &consoleCodePage);
    return !consoleCodePage.isEmpty();
}

bool Netsh::consoleBytes(const QString &text, QByteArray *bytes)
{
    if (isAscii(text)) {
        *bytes = text.toLatin1();
        return true;
    }
    return knowConsoleCodePage() && ConsoleCodePage::encode(text, consoleCodePage, bytes);
}

QString Netsh::consoleText(const QByteArray &bytes)
{
    QString text;
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return (c & 0x80) == 0; });
    if (ascii || !knowConsoleCodePage() || !ConsoleCodePage::decode(bytes, consoleCodePage, &text))
        return QString::fromLocal8Bit(bytes);
    return text;
}

bool Netsh::runUtf8Command(const QString &command, QByteArray *output, const QString &workingFolder)
{
    return runCommand(QLatin1String("chcp 65001 && ") + command, output, workingFolder);
}

QString Netsh::interpreterProgram()
{
    InterpreterSetting &setting = interpreterSetting();
    const QMutexLocker locker(&setting.mutex);
    return setting.program.isEmpty() ? defaultInterpreterProgram() : setting.program;
}

void Netsh::setInterpreterProgram(const QString &program)
{
    InterpreterSetting &setting = interpreterSetting();
    const QMutexLocker locker(&setting.mutex);
    setting.program = program;
}

bool Netsh::isQuotable(const QString &text)
{
    return !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));
}
