/*
 * Builds two network namespaces joined by a veth cable and runs the test program again inside one
 * of them, so that live captures have a wire of their own. The outer run creates the pair under
 * names made from its process id, puts that id into an environment variable and starts itself
 * through "ip netns exec". The inner run reads the id back and derives the same names from it, so
 * nothing else is passed between the two. The outer run deletes the pair once the inner one has
 * ended.
 */
#include "netnspair.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

const char *const ownerVariable = "MCAP_NETNS_OWNER";
const int commandWaitMs = 30000;
// arping sends one a second: enough for any capture to start meanwhile.
const int maxAnnouncements = 60;

// Why the live cases cannot run, set by the outer run's checks.
QString &skipText()
{
    static QString text;
    return text;
}

// Greater than zero only in the inner run. An unset or non-numeric variable reads as 0, which no
// created pair uses.
qint64 owner()
{
    return qEnvironmentVariableIntValue(ownerVariable);
}

QString pcNamespaceOf(qint64 pid)
{
    return QStringLiteral("mcap-pc-%1").arg(pid);
}

QString deviceNamespaceOf(qint64 pid)
{
    return QStringLiteral("mcap-dev-%1").arg(pid);
}

// Interface names have at most 15 characters.
QString pcInterfaceOf(qint64 pid)
{
    return QStringLiteral("mcp%1").arg(pid);
}

QString deviceInterfaceOf(qint64 pid)
{
    return QStringLiteral("mcd%1").arg(pid);
}

// The low 24 bits of the process id become the last three bytes: pid 4242 is 0x1092 and gives
// 00:11:22:00:10:92.
QString deviceMacOf(qint64 pid)
{
    return QStringLiteral("00:11:22:%1:%2:%3")
            .arg((pid >> 16) & 0xff, 2, 16, QLatin1Char('0'))
            .arg((pid >> 8) & 0xff, 2, 16, QLatin1Char('0'))
            .arg(pid & 0xff, 2, 16, QLatin1Char('0'));
}

bool ip(const QStringList &arguments)
{
    return NetnsPair::run(QStringLiteral("ip"), arguments) == 0;
}

} // namespace

// Returns the exit code, or -1 when the program cannot start, crashes or exceeds the wait. In
// those first and last cases output is left untouched. Without an output buffer the program writes
// straight to the test's own channels.
int NetnsPair::run(const QString &program, const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    process.setProcessChannelMode(output ? QProcess::SeparateChannels : QProcess::ForwardedChannels);
    if (output)
        process.setReadChannel(QProcess::StandardOutput);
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

// A result of -1 tells the caller that no inner run took place and it has to go on itself; any
// other value is the exit status of the finished inner run.
int NetnsPair::runInside(int argc, char **argv)
{
    // This check comes first: the inner run is root as well and would otherwise create another
    // pair and start itself again without end.
    if (owner() > 0)
        return -1;
    if (::geteuid() != 0) {
        skipText() = QStringLiteral("needs root to create network namespaces");
        return -1;
    }

    const QCoreApplication application(argc, argv);
    const qint64 pid = QCoreApplication::applicationPid();
    removeStale();
    if (!create(pid)) {
        // create() stops at its first failing command, so a namespace may already exist at this
        // point.
        remove(pid);
        skipText() = QStringLiteral("the network namespace pair could not be created");
        return -1;
    }
    // Has to be set before the inner process starts, since that inherits the environment as it is
    // then.
    qputenv(ownerVariable, QByteArray::number(pid));
    QStringList arguments {QStringLiteral("netns"), QStringLiteral("exec"), pcNamespaceOf(pid),
                           QCoreApplication::applicationFilePath()};
    arguments << QCoreApplication::arguments().mid(1);
    QProcess inner;
    inner.setProcessChannelMode(QProcess::ForwardedChannels);
    inner.setInputChannelMode(QProcess::ForwardedInputChannel);
    inner.start(QStringLiteral("ip"), arguments);
    // No time limit, because the whole test run happens inside this call.
    inner.waitForFinished(-1);
    const int status = inner.exitStatus() == QProcess::NormalExit ? inner.exitCode() : 1;
    remove(pid);
    return status;
}

QString NetnsPair::skipReason()
{
    return owner() > 0 ? QString() : skipText();
}

QString NetnsPair::pcNamespace()
{
    return pcNamespaceOf(owner());
}

QString NetnsPair::deviceNamespace()
{
    return deviceNamespaceOf(owner());
}

QString NetnsPair::pcInterface()
{
    return pcInterfaceOf(owner());
}

QString NetnsPair::deviceInterface()
{
    return deviceInterfaceOf(owner());
}

bool NetnsPair::setDeviceMac(const QString &mac)
{
    return ip({QStringLiteral("-n"), deviceNamespace(), QStringLiteral("link"), QStringLiteral("set"),
               deviceInterface(), QStringLiteral("address"), mac});
}

// The arguments to follow "ip". They are shared by the single announcement, which waits for its
// end, and by Announcer, which leaves the command running.
QStringList NetnsPair::announceCommand(const QString &address, int count)
{
    return {QStringLiteral("netns"),
            QStringLiteral("exec"),
            deviceNamespace(),
            QStringLiteral("arping"),
            QStringLiteral("-q"),
            QStringLiteral("-U"),
            QStringLiteral("-c"),
            QString::number(count),
            QStringLiteral("-I"),
            deviceInterface(),
            address};
}

bool NetnsPair::announce(const QString &address)
{
    return run(QStringLiteral("ip"), announceCommand(address, 1)) == 0;
}

Announcer::Announcer(const QString &address)
{
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("ip"), NetnsPair::announceCommand(address, maxAnnouncements));
    process.waitForStarted();
}

// Ends the announcements early; left alone they stop after maxAnnouncements.
Announcer::~Announcer()
{
    process.kill();
    process.waitForFinished();
}

// Each step needs the ones before it: both namespaces must exist before the veth ends are placed
// in them, and the device gets its MAC and address before its link comes up. The first failure
// skips the rest.
bool NetnsPair::create(qint64 pid)
{
    const QString pcNs = pcNamespaceOf(pid);
    const QString devNs = deviceNamespaceOf(pid);
    const QString pcIf = pcInterfaceOf(pid);
    const QString devIf = deviceInterfaceOf(pid);
    const QString n = QStringLiteral("-n");
    return ip({QStringLiteral("netns"), QStringLiteral("add"), pcNs}) &&
            ip({QStringLiteral("netns"), QStringLiteral("add"), devNs}) &&
            ip({n, pcNs, QStringLiteral("link"), QStringLiteral("add"), pcIf, QStringLiteral("type"),
                QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), devIf, QStringLiteral("netns"),
                devNs}) &&
            ip({n, devNs, QStringLiteral("link"), QStringLiteral("set"), devIf, QStringLiteral("address"),
                deviceMacOf(pid)}) &&
            ip({n, pcNs, QStringLiteral("addr"), QStringLiteral("add"), pcAddress() + QLatin1String("/24"),
                QStringLiteral("dev"), pcIf}) &&
            ip({n, devNs, QStringLiteral("addr"), QStringLiteral("add"), deviceAddress() + QLatin1String("/24"),
                QStringLiteral("dev"), devIf}) &&
            ip({n, pcNs, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}) &&
            ip({n, pcNs, QStringLiteral("link"), QStringLiteral("set"), pcIf, QStringLiteral("up")}) &&
            ip({n, devNs, QStringLiteral("link"), QStringLiteral("set"), devIf, QStringLiteral("up")});
}

// Deleting a namespace deletes the veth end inside it, and with it its peer.
void NetnsPair::remove(qint64 pid)
{
    ip({QStringLiteral("netns"), QStringLiteral("delete"), pcNamespaceOf(pid)});
    ip({QStringLiteral("netns"), QStringLiteral("delete"), deviceNamespaceOf(pid)});
}

// Pairs left by a run that was killed before it could remove them.
void NetnsPair::removeStale()
{
    QByteArray listing;
    if (run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("list")}, &listing) != 0)
        return;
    static const QRegularExpression ours(QStringLiteral("^mcap-(?:pc|dev)-(\\d+)\\b"));
    const QStringList names = QString::fromUtf8(listing).split(QLatin1Char('\n'));
    for (const QString &name : names) {
        const QRegularExpressionMatch match = ours.match(name);
        if (!match.hasMatch())
            continue;
        const qint64 pid = match.captured(1).toLongLong();
        // Signal 0 delivers nothing and only tests for the process. Any error other than ESRCH,
        // such as a missing permission, means that the owner still exists and its pair must stay.
        // The listing may add an id, as in "mcap-pc-4242 (id: 0)", so only the first word is
        // passed on as the name.
        if (::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH)
            ip({QStringLiteral("netns"), QStringLiteral("delete"), name.section(QLatin1Char(' '), 0, 0)});
    }
}
