#ifndef TESTNETWORK_H
#define TESTNETWORK_H

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The network of the tests that need one: network namespaces of their own, so
// that addresses, captures and servers never touch the host's interfaces. As
// a normal user the tests get root of a user namespace of their own from
// tests/support/run-isolated, which is enough here.
//
// Two ways in. enterPrivate() moves this process into a new, nameless
// namespace that holds only loopback and vanishes with the process. Or an
// object adds named namespaces, which it deletes again whatever the outcome,
// and runs the test program again inside one of them (runInside); the
// capture tests' pair (NetnsPair) is such a layout.
class TestNetwork
{
public:
    TestNetwork() = default;
    ~TestNetwork();
    TestNetwork(const TestNetwork &) = delete;
    TestNetwork &operator=(const TestNetwork &) = delete;

    // Why no namespaces can be made here; empty when they can.
    static QString whyNoNamespaces();
    // Moves this process (and every process it starts from then on) into a
    // private namespace with loopback up; empty once entered, else why not.
    static QString enterPrivate();

    // Adds a named namespace with loopback up, deleted with this object;
    // false when ip refuses.
    bool addNamespace(const QString &name);
    // Runs this test program again inside the namespace, with the environment
    // and the arguments. Its output is merged into output when given, and
    // shared with this process's otherwise (its input too). Its exit status;
    // -1 when it crashed or did not end within limitMs (then it is killed).
    static int runInside(const QString &ns, const QStringList &arguments, const QProcessEnvironment &environment,
                         int limitMs, QByteArray *output = nullptr);

    // Runs a program to its end; its exit status, -1 when it could not run,
    // crashed or took longer than 30 s. Its standard output goes to output
    // when given; otherwise both channels are shared with this process's.
    static int run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr);
    // ip with the arguments; true when it ends with status 0.
    static bool ip(const QStringList &arguments, QByteArray *output = nullptr);
    // ip in the namespace, the arguments written as one text of blank-separated words.
    static bool ipIn(const QString &ns, const QString &arguments);
    // The IPv4 addresses of an interface of this namespace as "A/P" texts, in
    // the kernel's order; "<ip failed>" when ip cannot tell.
    static QStringList ipv4Addresses(const QString &interfaceName);

private:
    QStringList namespaces;
};

#endif // TESTNETWORK_H
