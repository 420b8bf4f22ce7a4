// Work in progress: replaced by the real implementation.
#include "netsh.h"
Netsh::Netsh(QObject *parent)
    : QObject(parent)
    , afterXp(false)
{ }
bool Netsh::setInterface(const QString &, const QString &, const QString &, bool, QFile *)
{
    return false;
}
bool Netsh::runScript(QFile *)
{
    return false;
}
bool Netsh::runCommand(const QString &, QByteArray *)
{
    return false;
}
bool Netsh::runUtf8Command(const QString &, QByteArray *)
{
    return false;
}
QString Netsh::interpreterProgram()
{
    return QString();
}
void Netsh::setInterpreterProgram(const QString &) { }
bool Netsh::isQuotable(const QString &text)
{
    return !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));
}
