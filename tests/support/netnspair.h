#ifndef NETNSPAIR_H
#define NETNSPAIR_H

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Gratuitous ARP requests from the device side, one a second, for as long as
// the object lives: for waiting until a capture that has just been started
// sees frames.
class Announcer
{
public:
    explicit Announcer(const QString &address);
    ~Announcer();

    Announcer(const Announcer &) = delete;
    Announcer &operator=(const Announcer &) = delete;

    bool isRunning() const { return process.state() == QProcess::Running; }

private:
    QProcess process;
};

// The capture tests' layout of the test network (TestNetwork): two network
// namespaces joined by a veth pair, "mcap-pc-<pid>" holding the PC side,
// "mcap-dev-<pid>" the device side, whose interface starts with the MAC
// address 00:11:22:xx:xx:xx.
//
// A test program runs itself inside the PC namespace (NETNS_PAIR_TEST_MAIN
// below does it for a Qt test): the outer run creates the pair, runs the same
// program with the same arguments inside the PC namespace and removes the pair
// again, also when the inner run fails.
class NetnsPair
{
public:
    // Outer run: the exit status of the inner run. Inner run or no pair
    // possible: -1, and the caller goes on as usual.
    static int runInside(int argc, char **argv);

    // Why live tests cannot run here; empty inside the PC namespace.
    static QString skipReason();

    static QString pcNamespace();
    static QString deviceNamespace();
    static QString pcInterface();
    static QString deviceInterface();
    static QString pcAddress() { return QStringLiteral("10.77.0.1"); }
    static QString deviceAddress() { return QStringLiteral("10.77.0.2"); }

    // Gives the device side's interface another MAC address.
    static bool setDeviceMac(const QString &mac);
    // Switches the device side's interface on or off: off, the PC side has no link.
    static bool setDeviceLink(bool up);
    // The device announces address once by a gratuitous ARP request (arping,
    // which takes a second); true when it was sent.
    static bool announce(const QString &address);
    static QStringList announceCommand(const QString &address, int count);

private:
    static void removeStale();
};

// In a test function: skip it, with the reason, unless it runs inside the pair.
// A macro, as QSKIP is: it returns from the test function.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define SKIP_UNLESS_INSIDE_NAMESPACE_PAIR()                                                                            \
    do {                                                                                                               \
        if (!NetnsPair::skipReason().isEmpty())                                                                        \
            QSKIP(qPrintable(NetnsPair::skipReason()));                                                                \
    } while (false)

// QTEST_MAIN for tests whose live cases need the pair: they run inside it, or,
// where no pair can be made, skip with SKIP_UNLESS_INSIDE_NAMESPACE_PAIR().
// Like QTEST_MAIN, it takes QApplication when the test links Qt Widgets.
#ifdef QT_WIDGETS_LIB
#include <QApplication>
#define NETNS_PAIR_APPLICATION QApplication
#else
#include <QCoreApplication>
#define NETNS_PAIR_APPLICATION QCoreApplication
#endif
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): it defines main(), as QTEST_MAIN does
#define NETNS_PAIR_TEST_MAIN(TestObject)                                                                               \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        const int outerStatus = NetnsPair::runInside(argc, argv);                                                      \
        if (outerStatus >= 0)                                                                                          \
            return outerStatus;                                                                                        \
        NETNS_PAIR_APPLICATION application(argc, argv);                                                                \
        TestObject test;                                                                                               \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }

#endif // NETNSPAIR_H
