#include "netsh.h"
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

// Four decimal numbers 0..255 without leading zeros: a leading zero reads as
// octal to some Windows address parsers and is refused by others.
bool isDottedQuad(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.startsWith(QLatin1Char('0'))))
            return false;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

bool isEmptyOrDottedQuad(const QString &text)
{
    return text.isEmpty() || isDottedQuad(text);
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
    if (!acceptsChange(name, address, mask, restoreScript)) {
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
        qDebug() << "[NETSH] Interface reconfiguration aborted";
        return false;
    }
    if (runScript(&changeScript)) {
        qDebug() << "[NETSH] Interface reconfiguration OK";
        return true;
    }
    qDebug() << "[NETSH] Interface reconfiguration failed";
    return false;
}

bool Netsh::runScript(QFile *script)
{
    if (!script)
        return false;
    if (!isQuotable(script->fileName())) {
        qDebug() << "[NETSH] Refused script path :" << script->fileName();
        return false;
    }
    QByteArray output;
    return runCommand(QLatin1String("netsh -f \"") + script->fileName() + QLatin1String("\" \r\n"), &output);
}

bool Netsh::runCommand(const QString &command, QByteArray *output)
{
    QByteArray bytes;
    if (!commandBytes(command, &bytes))
        return false;
    QProcess interpreter;
    interpreter.start(interpreterProgram(), QStringList(), QIODevice::ReadWrite);
    if (!interpreter.waitForStarted(interpreterStartWaitMs))
        return false;
    interpreter.write(bytes);
    // End of input makes the interpreter run what it read and end.
    interpreter.closeWriteChannel();
    if (!interpreter.waitForFinished(interpreterFinishWaitMs)) {
        interpreter.kill();
        interpreter.waitForFinished();
        return false;
    }
    if (output)
        *output = interpreter.readAllStandardOutput();
    return true;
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
