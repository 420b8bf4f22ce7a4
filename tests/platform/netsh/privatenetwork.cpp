/*
 * Moves the calling thread into a new network namespace and runs the ip program to set it up and
 * read it. enter() has to come first: a started process inherits its parent's namespace, so an
 * earlier ip() would change the host's interfaces.
 */
#include "privatenetwork.h"

#include <QProcess>
#include <QRegularExpression>

#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace PrivateNetwork {

QString enter()
{
    if (geteuid() != 0)
        return QStringLiteral("needs root, to make a network namespace of its own");
    if (unshare(CLONE_NEWNET) != 0)
        return QStringLiteral("cannot make a network namespace: ") + QString::fromLocal8Bit(std::strerror(errno));
    // The loopback interface of a new namespace is down. Bringing it up also shows that ip can be
    // run at all.
    if (!ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}))
        return QStringLiteral("ip does not work in the new network namespace");
    return QString();
}

bool ip(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ip"), arguments);
    // waitForFinished is false too when ip cannot be started, so a missing program counts as a
    // failure.
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QStringList ipv4Addresses(const QString &interfaceName)
{
    QProcess process;
    process.start(QStringLiteral("ip"),
                  {QStringLiteral("-o"), QStringLiteral("-4"), QStringLiteral("addr"), QStringLiteral("show"),
                   QStringLiteral("dev"), interfaceName});
    if (!process.waitForFinished(10000))
        return {};
    QStringList addresses;
    const QRegularExpression inet(QStringLiteral(" inet (\\S+) "));
    for (const QString &line : QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = inet.match(line);
        if (match.hasMatch())
            addresses << match.captured(1);
    }
    return addresses;
}

} // namespace PrivateNetwork
