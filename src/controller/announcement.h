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
// line (or the accumulated pieces of one); false for every other line.
bool parseAnnouncement(const QByteArray &line, Announcement *announcement);

#endif // ANNOUNCEMENT_H
