// The capture program's output as the device list reads it: the bytes go
// through the capture wrapper's line assembly (Windump), once at once and once
// in pieces of 1 to 256 bytes (the first byte's value plus one) into a store
// bounded at half the output's size; the lines of the first go to the
// announcement parser and, as a scan's capture lines, to a device list.
// Properties: the wrapper keeps exactly the lines that the output holds, each
// with its line feed and without the carriage return in front of it, none
// longer than its line bound, the last one as it came when no line feed ends
// it, and counts each; a store keeps lines in order while they fit and never
// more bytes than its bound; the pieces make no difference; an announcement
// names a MAC of at most 17 characters and an address that begins with a
// digit; the list never holds a MAC twice, and its index agrees with it.
#include "announcement.h"
#include "capturelines.h"
#include "commissioningplan.h"
#include "devicelist.h"
#include "fuzzcheck.h"
#include "fuzzqt.h"
#include "sensor.h"
#include "windump.h"

#include <QApplication>
#include <QSet>

#include <climits>

#include <memory>

// The capture wrapper admits the harnesses as a friend, as it does its own tests.
class WindumpFuzzProbe
{
public:
    // The lines kept when the output arrives in pieces of pieceSize bytes and
    // the capture then ends; *counted is every line the wrapper counted.
    static QList<QByteArray> assemble(const QByteArray &output, int pieceSize, qint64 storeLimit, int *counted)
    {
        Windump windump;
        windump.storeLimit = storeLimit;
        for (int start = 0; start < output.size(); start += pieceSize)
            windump.storeLines(output.mid(start, pieceSize));
        windump.storeUnfinishedLine();
        fuzzCheck(windump.storedBytes <= storeLimit, "the line store keeps no more bytes than its bound");
        *counted = windump.lineCount();
        return windump.takeLines(INT_MAX);
    }
};

namespace {

// A device list filled by a scan's capture lines, as the Controller fills its own.
struct CapturedList
{
    Windump windump;
    CommissioningPlan plan;
    DeviceList list {plan};
    CaptureLines lines {&windump, &list};
};

void checkList(const DeviceList &list)
{
    QSet<QString> macs;
    for (int i = 0; i < list.size(); ++i) {
        const QString mac = list.at(i)->getMac();
        fuzzCheck(!macs.contains(mac), "no MAC is listed twice");
        macs.insert(mac);
        fuzzCheck(list.positionOf(mac) == i, "the index names each entry's position");
    }
    fuzzCheck(list.indexesAgree(), "the index holds the listed MACs and the address holders agree");
}

// The output's lines as the wrapper is to cut them: each line feed ends one,
// a carriage return in front of it is dropped, a line longer than the bound
// (carriage return included) is left out, and what follows the last line feed
// is a line as it came.
QList<QByteArray> expectedLines(const QByteArray &output)
{
    QList<QByteArray> expected;
    int start = 0;
    while (start < output.size()) {
        const int lineFeed = output.indexOf('\n', start);
        const int end = lineFeed < 0 ? output.size() : lineFeed;
        QByteArray line = output.mid(start, end - start);
        if (line.size() <= Windump::maxLineLength) {
            if (lineFeed >= 0) {
                if (line.endsWith('\r'))
                    line.chop(1);
                line.append('\n');
            }
            expected.append(line);
        }
        if (lineFeed < 0)
            break;
        start = lineFeed + 1;
    }
    return expected;
}

// Those of the lines that a store of that bound keeps, in order.
QList<QByteArray> keptLines(const QList<QByteArray> &lines, qint64 storeLimit)
{
    QList<QByteArray> kept;
    qint64 bytes = 0;
    for (const QByteArray &line : lines) {
        if (bytes + line.size() > storeLimit)
            continue;
        bytes += line.size();
        kept.append(line);
    }
    return kept;
}

void checkAnnouncement(const QByteArray &line)
{
    Announcement announcement;
    if (!parseAnnouncement(line, &announcement))
        return;
    // The fields are bytes of the line read as UTF-8: a byte that is no
    // character of its own becomes U+FFFD and a NUL ends the text, so only an
    // upper bound holds for the MAC.
    fuzzCheck(announcement.mac.size() <= 17, "an announcement's MAC has at most 17 characters");
    fuzzCheck(!announcement.ip.isEmpty() && announcement.ip.size() <= 16 && announcement.ip.at(0).isDigit(),
              "an announcement's address begins with a digit and has at most 16 bytes");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    startQuietApplication<QApplication>(argc, argv);
    // Qt's caches that the first device window fills stay for the process;
    // filled here, they are not taken for a leak of the first input.
    CapturedList captured;
    captured.lines.parseLine("00:00:00.000000 00:11:22:33:44:55 > ff:ff:ff:ff:ff:ff, ethertype ARP (0x0806), "
                             "length 42: arp who-has 10.0.0.1 tell 10.0.0.1\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray output = fuzzBytes(data, size);
    const QList<QByteArray> expected = expectedLines(output);

    int counted = 0;
    const QList<QByteArray> lines =
            WindumpFuzzProbe::assemble(output, qMax(output.size(), 1), Windump::maxStoreBytes, &counted);
    fuzzCheck(counted == expected.size(), "the wrapper counts every line within the line bound");
    fuzzCheck(lines == keptLines(expected, Windump::maxStoreBytes), "the wrapper keeps the output's lines");

    const int pieceSize = output.isEmpty() ? 1 : static_cast<unsigned char>(output.at(0)) + 1;
    const qint64 smallStore = output.size() / 2;
    const QList<QByteArray> piecewise = WindumpFuzzProbe::assemble(output, pieceSize, smallStore, &counted);
    fuzzCheck(counted == expected.size(), "the wrapper counts the same lines whatever pieces the output comes in");
    fuzzCheck(piecewise == keptLines(expected, smallStore),
              "a full store keeps the lines that fit, in order, whatever pieces the output comes in");

    CapturedList captured;
    for (const QByteArray &line : lines) {
        checkAnnouncement(line);
        captured.lines.parseLine(line);
    }
    checkList(captured.list);
    return 0;
}
