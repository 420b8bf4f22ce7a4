#ifndef NETSHOUTPUT_H
#define NETSHOUTPUT_H

#include <QByteArray>
#include <QString>

// Decisions taken on what the command interpreter and netsh print; kept apart
// from the runs themselves so that recorded outputs can be checked directly.
namespace NetshOutput {

// The code page number that chcp printed after the interpreter's echo of the
// word chcp; empty when no digit follows. False when there is no echo at all.
bool parseCodePage(const QByteArray &output, QByteArray *codePage);

// Whether the dump's line for the interface says dhcp. An interface that the
// dump does not name counts as using DHCP.
bool dumpShowsDhcp(const QByteArray &dump, const QString &name);

// What a command printed in an interpreter run: the text after the
// interpreter's echo of the command (the first line holding echoed), without
// the interpreter's closing prompt; all of output when there is no echo.
QByteArray commandOutput(const QByteArray &output, const QByteArray &echoed);

// The interface name and the address that a restore script deletes ("delete
// address name="X" addr=A"); false when it holds no such line.
bool restoredAddress(const QByteArray &script, QByteArray *name, QByteArray *address);

} // namespace NetshOutput

#endif // NETSHOUTPUT_H
