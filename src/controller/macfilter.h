#ifndef MACFILTER_H
#define MACFILTER_H

#include <QByteArray>
#include <QList>
#include <QString>

// Turns the <macfilter> elements of a config.xml text into a capture filter
// that compares the leading bytes of the Ethernet source address (offset 6),
// e.g. ((ether[6:1]==0x00&&ether[7:1]==0x11)). An element is usable when it
// holds one to six bytes of two hexadecimal digits each, separated by colons,
// with blanks or line breaks around them; the others (their texts go to
// leftOut), and elements inside XML comments, are left out. Empty when no
// element is usable.
QByteArray macFilterFromConfig(const QByteArray &content, QList<QByteArray> *leftOut = nullptr);

// The usable <macfilter> elements of a config.xml text as they stand ("00:11:22"),
// in file order; the others go to leftOut as above.
QList<QByteArray> macPrefixesFromConfig(const QByteArray &content, QList<QByteArray> *leftOut = nullptr);

// Whether the MAC text begins with one of the prefixes (byte by byte, so that
// "0:11" matches "00:11:..."); true when there are none, as a capture without
// a prefix filter admits every sender.
bool macPassesPrefixes(const QString &mac, const QList<QByteArray> &prefixes);

#endif // MACFILTER_H
