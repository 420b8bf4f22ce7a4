#ifndef MACFILTER_H
#define MACFILTER_H

#include <QByteArray>
#include <QList>

// Turns the <macfilter> elements of a config.xml text into a capture filter
// that compares the leading bytes of the Ethernet source address (offset 6),
// e.g. ((ether[6:1]==0x00&&ether[7:1]==0x11)). An element is usable when it
// holds one to six bytes of two hexadecimal digits each, separated by colons,
// with blanks or line breaks around them; the others (their texts go to
// leftOut), and elements inside XML comments, are left out. Empty when no
// element is usable.
QByteArray macFilterFromConfig(const QByteArray &content, QList<QByteArray> *leftOut = nullptr);

#endif // MACFILTER_H
