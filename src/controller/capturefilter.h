#ifndef CAPTUREFILTER_H
#define CAPTUREFILTER_H

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

// The MAC prefixes of the <macfilter> elements of config.xml in the working
// folder: a scan captures only the ARP of senders with one of them, and a
// search lists only the devices that have one. config.xml is read as bytes
// (the filter is ASCII, whatever encoding the rest of the file is in) and
// only read, so a write-protected one serves as well.
class CaptureFilter : public QObject
{
    Q_OBJECT

public:
    explicit CaptureFilter(QObject *parent = nullptr);

    // The prefixes as a capture filter, e.g. ((ether[6:1]==0x00&&ether[7:1]==0x11));
    // false, with filter untouched, when config.xml cannot be read or gives
    // no usable prefix. Warns once about the elements it leaves out.
    bool macFilter(QByteArray *filter);
    // The usable prefixes ("00:11:22"); none when config.xml gives none.
    static QList<QByteArray> configMacPrefixes();

signals:
    void sigMessageToUpperLayer(int level, const QString &text);
};

#endif // CAPTUREFILTER_H
