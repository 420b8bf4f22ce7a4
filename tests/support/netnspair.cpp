/*
 * Runs a test program a second time inside a network namespace of its own. The outer run checks
 * for root, clears leftovers, creates the pair and starts the inner run with its own pid in an
 * environment variable. The inner run finds that pid through owner() and derives from it the same
 * namespace and interface names, so nothing else has to be passed on. When no pair can be made,
 * the outer run carries on itself and skipText() holds the reason.
 */
#include "netnspair.h"

#include "testnetwork.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

// Set only for the inner run, to the outer run's pid; its presence is what tells the two runs
// apart.
const char *const ownerVariable = "MCAP_NETNS_OWNER";
// arping sends one a second: enough for any capture to start meanwhile.
const int maxAnnouncements = 60;

// Why the live cases cannot run, set by the outer run's checks.
QString &skipText()
{
    static QString text;
    return text;
}

qint64 owner()
{
    // 0 when the variable is unset or no number, hence the tests for owner() > 0.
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
    // Three letters and a pid of at most seven digits (Linux caps pids at 4194304) make ten
    // characters.
    return QStringLiteral("mcp%1").arg(pid);
}

QString deviceInterfaceOf(qint64 pid)
{
    return QStringLiteral("mcd%1").arg(pid);
}

QString deviceMacOf(qint64 pid)
{
    // The low 24 bits of the pid fill the last three bytes, two digits each: pid 70000 is 0x011170
    // and gives 00:11:22:01:11:70.
    return QStringLiteral("00:11:22:%1:%2:%3")
            .arg((pid >> 16) & 0xff, 2, 16, QLatin1Char('0'))
            .arg((pid >> 8) & 0xff, 2, 16, QLatin1Char('0'))
            .arg(pid & 0xff, 2, 16, QLatin1Char('0'));
}

bool create(TestNetwork *network, qint64 pid)
{
    const QString pcNs = pcNamespaceOf(pid);
    const QString devNs = deviceNamespaceOf(pid);
    const QString pcIf = pcInterfaceOf(pid);
    const QString devIf = deviceInterfaceOf(pid);
    // The chain stops at the first step that fails. Both namespaces must exist before the veth
    // pair, as its far end is created directly in devNs. What was added before a failure is left
    // to the destructor of network.
    return network->addNamespace(pcNs) && network->addNamespace(devNs) &&
            TestNetwork::ipIn(pcNs,
                              QStringLiteral("link add %1 type veth peer name %2 netns %3").arg(pcIf, devIf, devNs)) &&
            TestNetwork::ipIn(devNs, QStringLiteral("link set %1 address %2").arg(devIf, deviceMacOf(pid))) &&
            TestNetwork::ipIn(pcNs, QStringLiteral("addr add %1/24 dev %2").arg(NetnsPair::pcAddress(), pcIf)) &&
            TestNetwork::ipIn(devNs, QStringLiteral("addr add %1/24 dev %2").arg(NetnsPair::deviceAddress(), devIf)) &&
            TestNetwork::ipIn(pcNs, QStringLiteral("link set %1 up").arg(pcIf)) &&
            TestNetwork::ipIn(devNs, QStringLiteral("link set %1 up").arg(devIf));
}

} // namespace

int NetnsPair::runInside(int argc, char **argv)
{
    if (owner() > 0)
        return -1;
    skipText() = TestNetwork::whyNoNamespaces();
    if (!skipText().isEmpty())
        return -1;

    // arguments() and applicationFilePath() need an application object. It ends with this
    // function, so the caller can make its own afterwards; two may not exist at once.
    const QCoreApplication application(argc, argv);
    const qint64 pid = QCoreApplication::applicationPid();
    removeStale();
    // Its destructor deletes the namespaces on every return below, thus only after the inner run
    // has ended.
    TestNetwork network;
    if (!create(&network, pid)) {
        skipText() = QStringLiteral("the network namespace pair could not be created");
        return -1;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(ownerVariable), QString::number(pid));
    const int status =
            TestNetwork::runInside(pcNamespaceOf(pid), QCoreApplication::arguments().mid(1), environment, -1);
    // A negative status would make the caller run the tests again, outside the pair, so a crashed
    // inner run becomes a plain failure, 1.
    return status >= 0 ? status : 1;
}

QString NetnsPair::skipReason()
{
    return owner() > 0 ? QString() : skipText();
}

// Meaningful in the inner run only: in the outer one owner() is 0 and the name comes out as
// mcap-pc-0. The three functions below depend on owner() in the same way.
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
    return TestNetwork::ip({QStringLiteral("-n"), deviceNamespace(), QStringLiteral("link"), QStringLiteral("set"),
                            deviceInterface(), QStringLiteral("address"), mac});
}

bool NetnsPair::setDeviceLink(bool up)
{
    return TestNetwork::ip({QStringLiteral("-n"), deviceNamespace(), QStringLiteral("link"), QStringLiteral("set"),
                            deviceInterface(), up ? QStringLiteral("up") : QStringLiteral("down")});
}

// These are arguments for ip, which runs arping inside the device's namespace.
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
    return TestNetwork::ip(announceCommand(address, 1));
}

Announcer::Announcer(const QString &address)
{
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("ip"), NetnsPair::announceCommand(address, maxAnnouncements));
    process.waitForStarted();
}

Announcer::~Announcer()
{
    process.kill();
    process.waitForFinished();
}

// Pairs left by a run that was killed before it could remove them.
void NetnsPair::removeStale()
{
    QByteArray listing;
    if (!TestNetwork::ip({QStringLiteral("netns"), QStringLiteral("list")}, &listing))
        return;
    // ip may list a name with an id behind it, as in "mcap-pc-1234 (id: 0)", so the pattern ends
    // at a word boundary and the name is cut at the first space for the deletion.
    static const QRegularExpression ours(QStringLiteral("^mcap-(?:pc|dev)-(\\d+)\\b"));
    const QStringList names = QString::fromUtf8(listing).split(QLatin1Char('\n'));
    for (const QString &name : names) {
        const QRegularExpressionMatch match = ours.match(name);
        if (!match.hasMatch())
            continue;
        const qint64 pid = match.captured(1).toLongLong();
        // Signal 0 only asks whether the process exists. Any error but ESRCH leaves the pair
        // alone, so test programs running at the same time keep theirs.
        if (::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH)
            TestNetwork::ip({QStringLiteral("netns"), QStringLiteral("delete"), name.section(QLatin1Char(' '), 0, 0)});
    }
}
