/*
 * Builds network namespaces for tests by running the ip command. ip() and ipIn() both go through
 * run(), which waits for the command to end, so each step has taken effect before the next begins.
 * A TestNetwork object remembers the namespaces it added and deletes them in its destructor. A
 * test gets into a namespace in one of two ways: enterPrivate() moves the calling process, while
 * runInside() starts the same program again in a named one.
 */
#include "testnetwork.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const int commandWaitMs = 30000;

} // namespace

TestNetwork::~TestNetwork()
{
    // Deleting a namespace deletes the interfaces inside it, and a veth end's peer with it.
    for (const QString &ns : qAsConst(namespaces))
        ip({QStringLiteral("netns"), QStringLiteral("delete"), ns});
}

QString TestNetwork::whyNoNamespaces()
{
    if (geteuid() != 0)
        return QStringLiteral("needs root, or the user namespace that tests/support/run-isolated gives, to make "
                              "network namespaces");
    return QString();
}

QString TestNetwork::enterPrivate()
{
    QString whyNot = whyNoNamespaces();
    if (!whyNot.isEmpty())
        return whyNot;
    // Moves the calling thread only; the processes it starts from now on inherit the new
    // namespace, and so the ip call below acts there.
    if (unshare(CLONE_NEWNET) != 0)
        return QStringLiteral("cannot make a network namespace: ") + QString::fromLocal8Bit(std::strerror(errno));
    // A new namespace has its loopback interface down, and 127.0.0.x does not answer until it is
    // up.
    if (!ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}))
        return QStringLiteral("ip does not work in the new network namespace");
    return QString();
}

bool TestNetwork::addNamespace(const QString &name)
{
    if (!ip({QStringLiteral("netns"), QStringLiteral("add"), name}))
        return false;
    // Noted before the loopback step, so the destructor deletes the namespace even if that step
    // fails.
    namespaces << name;
    return ipIn(name, QStringLiteral("link set lo up"));
}

int TestNetwork::runInside(const QString &ns, const QStringList &arguments, const QProcessEnvironment &environment,
                           int limitMs, QByteArray *output)
{
    QProcess inner;
    inner.setProcessEnvironment(environment);
    if (output) {
        inner.setProcessChannelMode(QProcess::MergedChannels);
    } else {
        // Without a buffer the inner run shares this process's terminal, stdin included, and its
        // test output appears as it is written.
        inner.setProcessChannelMode(QProcess::ForwardedChannels);
        inner.setInputChannelMode(QProcess::ForwardedInputChannel);
    }
    inner.start(
            QStringLiteral("ip"),
            QStringList {QStringLiteral("netns"), QStringLiteral("exec"), ns, QCoreApplication::applicationFilePath()} +
                    arguments);
    // A limit of -1 waits for as long as it takes. False also covers an ip that could not be
    // started, which ends as -1 like a timeout or a crash.
    const bool ended = inner.waitForFinished(limitMs);
    if (!ended) {
        inner.kill();
        inner.waitForFinished();
    }
    if (output)
        *output = inner.readAll();
    return ended && inner.exitStatus() == QProcess::NormalExit ? inner.exitCode() : -1;
}

int TestNetwork::run(const QString &program, const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    // Captured output holds stdout alone, so messages on stderr cannot get into what callers
    // parse.
    process.setProcessChannelMode(output ? QProcess::SeparateChannels : QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(commandWaitMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool TestNetwork::ip(const QStringList &arguments, QByteArray *output)
{
    return run(QStringLiteral("ip"), arguments, output) == 0;
}

bool TestNetwork::ipIn(const QString &ns, const QString &arguments)
{
    // Split at every space, so no argument may contain one and two in a row would pass an empty
    // argument. "link set lo up" becomes ip -n NS link set lo up.
    return ip(QStringList {QStringLiteral("-n"), ns} + arguments.split(QLatin1Char(' ')));
}

QStringList TestNetwork::ipv4Addresses(const QString &interfaceName)
{
    QByteArray output;
    // With -o each address takes one line. The marker returned on failure keeps a failed command
    // apart from an interface without addresses, which gives an empty list.
    if (!ip({QStringLiteral("-o"), QStringLiteral("-4"), QStringLiteral("addr"), QStringLiteral("show"),
             QStringLiteral("dev"), interfaceName},
            &output))
        return {QStringLiteral("<ip failed>")};
    QStringList addresses;
    static const QRegularExpression inet(QStringLiteral(" inet (\\S+) "));
    for (const QString &line : QString::fromLocal8Bit(output).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = inet.match(line);
        if (match.hasMatch())
            addresses << match.captured(1);
    }
    return addresses;
}
