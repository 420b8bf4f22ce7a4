#ifndef SEARCHSUBNET_H
#define SEARCHSUBNET_H

#include <QList>
#include <QString>

// The subnet a search for running devices asks through, decided on plain data.
struct SearchSubnet
{
    // Never wider: a search must not flood a plant's segment.
    static constexpr int widestPrefixLength = 24;

    // Where every new device ships: its factory address 192.168.0.10 lies in it.
    static QString factory() { return QStringLiteral("192.168.0.0/24"); }

    quint32 network = 0;
    int prefixLength = 0;

    // Reads "A/N" (a network address and its prefix length, /24 to /30);
    // empty on success, else what is wrong, in the technician's words.
    static QString parse(const QString &text, SearchSubnet *subnet);
    // The searchable subnet holding address under mask: the mask's own
    // subnet, or the /24 around the address when the mask is wider.
    static SearchSubnet around(quint32 address, quint32 mask);

    QString text() const;
    QString mask() const;
    // Every host address, in ascending order: neither the network's own
    // address nor its broadcast address.
    QList<quint32> hosts() const;
    bool contains(quint32 address) const;
};

#endif // SEARCHSUBNET_H
