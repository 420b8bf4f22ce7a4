#ifndef CLILAB_H
#define CLILAB_H

// What the lab tests of miralto-cli share: the lab's settings, the PC's
// addresses, and the program run as a terminal runs it.

#include "netconfig.h"

#include <QProcess>
#include <QStringList>
#include <QtTest>

namespace CliLab {

inline QString environment(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// The PC's addresses on the interface, as "address/prefix".
inline QStringList pcAddresses(const QString &interfaceName)
{
    NetConfig config;
    QStringList addresses;
    const QList<QNetworkAddressEntry> entries = config.ipv4Entries(config.getInterfaceIndex(interfaceName));
    for (const QNetworkAddressEntry &entry : entries)
        addresses << QStringLiteral("%1/%2").arg(entry.ip().toString()).arg(entry.prefixLength());
    return addresses;
}

struct Ended
{
    int status = -1;
    QByteArray results;
    QByteArray messages;
};

// Starts the working folder's miralto-cli in a process group of its own, as a
// terminal starts a command: Ctrl-C there reaches the whole group.
inline void start(QProcess &cli, const QString &workFolder, const QStringList &arguments)
{
    cli.setWorkingDirectory(workFolder);
    cli.start(QStringLiteral("setsid"), QStringList {workFolder + QLatin1String("/miralto-cli")} + arguments);
    QVERIFY2(cli.waitForStarted(), qPrintable(cli.errorString()));
}

// Its status and outputs; status -1 when it did not end normally within waitMs.
inline Ended waitForEnd(QProcess &cli, int waitMs)
{
    Ended ended;
    if (!cli.waitForFinished(waitMs) || cli.exitStatus() != QProcess::NormalExit)
        return ended;
    ended.status = cli.exitCode();
    ended.results = cli.readAllStandardOutput();
    ended.messages = cli.readAllStandardError();
    return ended;
}

} // namespace CliLab

#endif // CLILAB_H
