#include "netsh.h"

#include "addresstext.h"
#include "consolecodepage.h"
#include "netshoutput.h"
#include "windowsversion.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QTextCodec>
#include <QTextStream>

#include <algorithm>

namespace {

const int interpreterStartWaitMs = 1000;
const int interpreterFinishWaitMs = 8000;

#ifdef Q_OS_WIN
QString defaultInterpreterProgram()
{
    return QStringLiteral("cmd");
}
#else
// Elsewhere the build stages a stand-in interpreter beside the program.
QString defaultInterpreterProgram()
{
    return QCoreApplication::applicationDirPath() + QLatin1String("/cmd");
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

// Writes a script in text mode, in the console's code page when a codec of
// that name exists (else in the locale's encoding). False unless all of it
// reached the file.
bool writeScript(QFile *file, const QByteArray &codePage, const QString &text)
{
    if (!file->open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream stream(file);
    if (QTextCodec *codec = codePage.isEmpty() ? nullptr : QTextCodec::codecForName(codePage))
        stream.setCodec(codec);
    stream << text;
    stream.flush();
    const bool written = stream.status() == QTextStream::Ok;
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
    // Both scripts are later handed to netsh between double quotes; a change
    // whose restore could never run is not made.
    for (const QString &path : {restoreScript->fileName(), changeScriptPath(restoreScript)}) {
        if (!Netsh::isQuotable(path)) {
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

    QByteArray codePage;
    QByteArray output;
    bool dumped = runCommand(QStringLiteral("chcp \r\n"), &output) && NetshOutput::parseCodePage(output, &codePage);
    dumped = dumped && runUtf8Command(QStringLiteral("netsh interface ip dump \r\n"), &output);

    const QString quotedName = QLatin1String("name=\"") + name + QLatin1Char('"');
    bool restoreWritten = false;
    if (dumped) {
        QString restore = QStringLiteral("pushd interface ip \r\n");
        if (NetshOutput::dumpShowsDhcp(output, name))
            restore += QLatin1String("set address ") + quotedName + QLatin1String(" dhcp \r\n");
        restore += QLatin1String("delete address ") + quotedName + QLatin1String(" addr=") + address +
                QLatin1String("\r\n");
        restore += QLatin1String("popd \r\n");
        restoreWritten = writeScript(restoreScript, codePage, restore);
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
    if (!restoreWritten || !writeScript(&changeScript, codePage, change)) {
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

bool Netsh::runScriptRecorded(QFile *script)
{
    failure = Refused;
    if (!script)
        return false;
    if (!isQuotable(script->fileName())) {
        qDebug() << "[NETSH] Refused script path :" << script->fileName();
        return false;
    }
    const QString command = QLatin1String("netsh -f \"") + script->fileName() + QLatin1String("\" \r\n");
    QByteArray bytes;
    if (!commandBytes(command, &bytes)) {
        failure = NotRun;
        return false;
    }
    QProcess interpreter;
    const InterpreterRun run = runInterpreter(bytes, &interpreter);
    if (run == InterpreterRun::NotStarted) {
        failure = NotRun;
        return false;
    }
    // netsh writes its messages to standard output on Windows, the stand-in to
    // standard error: both tell why.
    runOutput = QString::fromLocal8Bit(NetshOutput::commandOutput(interpreter.readAllStandardOutput(), "netsh -f") +
                                       '\n' + interpreter.readAllStandardError())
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

bool Netsh::runCommand(const QString &command, QByteArray *output)
{
    QByteArray bytes;
    if (!commandBytes(command, &bytes))
        return false;
    QProcess interpreter;
    if (runInterpreter(bytes, &interpreter) != InterpreterRun::Finished)
        return false;
    if (output)
        *output = interpreter.readAllStandardOutput();
    return true;
}

Netsh::InterpreterRun Netsh::runInterpreter(const QByteArray &command, QProcess *interpreter)
{
    interpreter->start(interpreterProgram(), QStringList(), QIODevice::ReadWrite);
    if (!interpreter->waitForStarted(interpreterStartWaitMs))
        return InterpreterRun::NotStarted;
    interpreter->write(command);
    // End of input makes the interpreter run what it read and end.
    interpreter->closeWriteChannel();
    if (interpreter->waitForFinished(interpreterFinishWaitMs))
        return InterpreterRun::Finished;
    interpreter->kill();
    interpreter->waitForFinished();
    return InterpreterRun::NotFinished;
}

// The interpreter reads its input in the console's code page; ASCII reads the
// same in all of them, so only other texts need chcp asked first.
bool Netsh::commandBytes(const QString &command, QByteArray *bytes)
{
    const bool ascii = std::all_of(command.cbegin(), command.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        *bytes = command.toLatin1();
        return true;
    }
    QByteArray output;
    if (consoleCodePage.isEmpty() && runCommand(QStringLiteral("chcp \r\n"), &output))
        NetshOutput::parseCodePage(output, &consoleCodePage);
    if (consoleCodePage.isEmpty()) {
        qDebug() << "[NETSH] Console code page unknown, command refused :" << command;
        return false;
    }
    if (!ConsoleCodePage::encode(command, consoleCodePage, bytes)) {
        qDebug() << "[NETSH] Command refused, code page" << QString::fromLatin1(consoleCodePage)
                 << "cannot express :" << command;
        return false;
    }
    return true;
}

bool Netsh::runUtf8Command(const QString &command, QByteArray *output)
{
    return runCommand(QLatin1String("chcp 65001 && ") + command, output);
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
