// The capture program's output as the device list reads it: every line goes
// to the announcement parser, and the whole output, in pieces as the capture
// wrapper hands them over, to a Controller's device list.
// Properties: an announcement names a MAC of at most 17 characters and an
// address that begins with a digit; the list never holds a MAC twice, and its index agrees
// with it.
#include "announcement.h"
#include "controller.h"
#include "fuzzcheck.h"
#include "fuzzqt.h"
#include "sensor.h"

#include <QApplication>
#include <QSet>

#include <memory>

// The Controller admits the harnesses as a friend, as it does its own tests.
class ControllerFuzzProbe
{
public:
    static void feed(Controller &controller, const QByteArray &piece) { controller.windumpParseLine(piece); }

    static void checkList(const Controller &controller)
    {
        QSet<QString> macs;
        for (int i = 0; i < controller.sensorList.size(); ++i) {
            const QString mac = controller.sensorList.at(i)->getMac();
            fuzzCheck(!macs.contains(mac), "no MAC is listed twice");
            macs.insert(mac);
            fuzzCheck(controller.sensorIndex.value(mac, -1) == i, "the index names each entry's position");
        }
        fuzzCheck(controller.sensorIndex.size() == controller.sensorList.size(), "the index holds the listed MACs");
    }
};

namespace {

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
    Controller controller;
    ControllerFuzzProbe::feed(controller,
                              "00:00:00.000000 00:11:22:33:44:55 > ff:ff:ff:ff:ff:ff, ethertype ARP (0x0806), "
                              "length 42: arp who-has 10.0.0.1 tell 10.0.0.1\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray output = fuzzBytes(data, size);
    Controller controller;
    int start = 0;
    while (start < output.size()) {
        const int lineFeed = output.indexOf('\n', start);
        const int end = lineFeed < 0 ? output.size() : lineFeed + 1;
        const QByteArray piece = output.mid(start, end - start);
        checkAnnouncement(piece);
        ControllerFuzzProbe::feed(controller, piece);
        start = end;
    }
    ControllerFuzzProbe::checkList(controller);
    return 0;
}
