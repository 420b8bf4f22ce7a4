#ifndef PCAPWRITER_H
#define PCAPWRITER_H

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>

// Writes a capture file (the classic pcap format, Ethernet) of ARP
// announcements, for a peer that reads frames from a file (tcpdump -r).
class PcapWriter
{
public:
    explicit PcapWriter(const QString &path)
        : file(path)
    {
        if (!file.open(QIODevice::WriteOnly))
            return;
        QByteArray header;
        appendLittle(&header, 0xa1b2c3d4U, 4); // magic: microsecond time stamps
        appendLittle(&header, 2, 2); // version 2.4
        appendLittle(&header, 4, 2);
        appendLittle(&header, 0, 4); // time zone
        appendLittle(&header, 0, 4); // accuracy
        appendLittle(&header, 65535, 4);
        appendLittle(&header, 1, 4); // link type Ethernet
        ok = file.write(header) == header.size();
    }

    // A device's request for its own address (RFC 826): sender and target
    // protocol address both the device's, target hardware address zero.
    void announce(quint32 macTail, quint32 address, quint32 second)
    {
        const QByteArray mac = QByteArray::fromHex("001122") + bigEndian(macTail, 3);
        const QByteArray ip = bigEndian(address, 4);
        QByteArray frame = QByteArray(6, '\xff') + mac + QByteArray::fromHex("0806");
        frame += QByteArray::fromHex("0001080006040001") + mac + ip + QByteArray(6, '\0') + ip;
        QByteArray record;
        appendLittle(&record, second, 4);
        appendLittle(&record, 0, 4);
        appendLittle(&record, static_cast<quint32>(frame.size()), 4);
        appendLittle(&record, static_cast<quint32>(frame.size()), 4);
        ok = ok && file.write(record + frame) == record.size() + frame.size();
    }

    bool close()
    {
        file.close();
        return ok;
    }

private:
    static void appendLittle(QByteArray *bytes, quint32 value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes->append(static_cast<char>((value >> (8 * i)) & 0xffU));
    }

    static QByteArray bigEndian(quint32 value, int size)
    {
        QByteArray bytes;
        for (int i = size - 1; i >= 0; --i)
            bytes.append(static_cast<char>((value >> (8 * i)) & 0xffU));
        return bytes;
    }

    QFile file;
    bool ok = false;
};

#endif // PCAPWRITER_H
