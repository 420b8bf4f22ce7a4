#ifndef PRIVATENETWORK_H
#define PRIVATENETWORK_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// A network of the test's own. enter() moves the calling thread, and so every
// process it starts from then on, into a new network namespace that holds only
// a loopback interface. The namespace has no name and vanishes with the test
// process, so nothing is left behind even when a test crashes, parallel tests
// cannot collide, and the host's interfaces are out of reach.
namespace PrivateNetwork {

// Empty once entered; otherwise the reason why not (not root, no namespaces).
QString enter();
// Runs ip with these arguments; false when it does not succeed.
bool ip(const QStringList &arguments);
// The interface's IPv4 addresses as "A/P" texts, in the kernel's order.
QStringList ipv4Addresses(const QString &interfaceName);

} // namespace PrivateNetwork

#endif // PRIVATENETWORK_H
