#ifndef ANNOUNCEMENT_H
#define ANNOUNCEMENT_H

#include <QByteArray>
#include <QString>

// A booting device's announcement of its own address: the sender MAC text and
// the address it asks for, which is also the address it gives as sender.
struct Announcement
{
    QString mac;
    QString ip;
};

// Recognises "... <sender MAC> ... arp who-has A tell A" in one capture output
// line; false for every other line, for a line longer than a capture line can
// be, and when the sender is no MAC text or A no device's address (below).
bool parseAnnouncement(const QByteArray &line, Announcement *announcement);

// A device heard on the segment without announcing itself: the sender of an
// ARP request for another address ("arp who-has B tell A", A not B) or of an
// ARP reply ("arp reply A is-at M"), with the frame's sender MAC text; false
// for an announcement and for every line parseAnnouncement would refuse.
bool parseHeardSender(const QByteArray &line, Announcement *heard);

// A plain decimal dotted quad (no leading zeros, no signs, each group 0-255)
// that a device can hold as its own (IpParameters::isDeviceAddress).
bool isDeviceAddress(const QString &text);

#endif // ANNOUNCEMENT_H
