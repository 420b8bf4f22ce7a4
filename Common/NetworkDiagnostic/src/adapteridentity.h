#ifndef ADAPTERIDENTITY_H
#define ADAPTERIDENTITY_H

#include <QByteArray>
#include <QString>

class QNetworkInterface;

// Which line of the capture program's device listing belongs to which of the
// PC's interfaces.
namespace AdapterIdentity {

// The name by which the capture program knows the interface: on Windows the
// adapter's GUID in braces (its devices are \Device\NPF_{GUID}; Qt's own
// name() is another one there, such as ethernet_32769), elsewhere the system
// name (eth0). Empty when the platform gives none.
QString captureName(const QNetworkInterface &netInterface);

// The number of the listing line "<number>.<device> ..." whose device is the
// capture name, or \Device\NPF_ followed by it (letter case aside, as GUIDs are
// written either way); 0 when no line is. The interpreter's banner and its
// echo of the command are not numbered and never match.
int captureNumber(const QByteArray &listing, const QString &captureName);

} // namespace AdapterIdentity

#endif // ADAPTERIDENTITY_H
