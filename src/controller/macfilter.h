#ifndef MACFILTER_H
#define MACFILTER_H

#include <QByteArray>

// Turns the <macfilter> elements of a config.xml text into a capture filter
// that compares the leading bytes of the Ethernet source address (offset 6),
// e.g. ((ether[6:1]==0x00&&ether[7:1]==0x11)). Elements inside XML comments
// do not count. Empty when no element is usable.
QByteArray macFilterFromConfig(const QByteArray &content);

#endif // MACFILTER_H
