// The capture program stand-in: recorded frames in, the expected lines out;
// its device listing, its errors, and its end with its parent or its reader.
// The live cases run inside a namespace pair of their own (netnspair.h).
#include "netnspair.h"
#include "processstate.h"
#include "testnetwork.h"

#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString standIn = QStringLiteral(WINDUMP_STANDIN);
const QString broadcast = QStringLiteral("ff:ff:ff:ff:ff:ff");
const QString deviceMac = QStringLiteral("b4:b5:2f:83:91:58");
const QString zeroMac = QStringLiteral("00:00:00:00:00:00");
// 08:54:25.767362 on the first day of 1970, UTC.
const quint32 stampSeconds = 8 * 3600 + 54 * 60 + 25;
const quint32 stampMicroseconds = 767362;
const QString stamp = QStringLiteral("08:54:25.767362 ");

// Drops the colons and reads the remaining twelve hex digits as six bytes.
QByteArray mac(const QString &text)
{
    return QByteArray::fromHex(text.toLatin1().replace(':', ""));
}

// One byte per dotted part, in network order; the text is not checked, so callers pass four parts
// from 0 to 255.
QByteArray ipv4(const QString &text)
{
    QByteArray bytes;
    const QStringList parts = text.split(QLatin1Char('.'));
    for (const QString &part : parts)
        bytes.append(static_cast<char>(part.toInt()));
    return bytes;
}

// High byte first, as network headers need it: 0x0806 becomes the bytes 08 06.
QByteArray word(quint16 value)
{
    QByteArray bytes;
    bytes.append(static_cast<char>(value >> 8));
    bytes.append(static_cast<char>(value & 0xff));
    return bytes;
}

// Adds 14 bytes of header and no padding, so the printed lengths can be worked out from the
// payload: an ARP packet of 28 bytes gives 42. The type field may also hold an 802.3 length.
QByteArray ethernet(const QString &destination, const QString &source, quint16 type, const QByteArray &payload)
{
    return mac(destination) + mac(source) + word(type) + payload;
}

// RFC 826 for Ethernet and IPv4.
QByteArray arp(quint16 operation, const QString &senderMac, const QString &senderIp, const QString &targetMac,
               const QString &targetIp)
{
    return word(1) + word(0x0800) + QByteArray("\x06\x04", 2) + word(operation) + mac(senderMac) + ipv4(senderIp) +
            mac(targetMac) + ipv4(targetIp);
}

// The sender's MAC serves as the Ethernet source too, so filters on ether[6] and the bytes after
// it select frames by ARP sender.
QByteArray arpFrame(const QString &destination, quint16 operation, const QString &senderMac, const QString &senderIp,
                    const QString &targetMac, const QString &targetIp)
{
    return ethernet(destination, senderMac, 0x0806, arp(operation, senderMac, senderIp, targetMac, targetIp));
}

// A frame as it was on the wire, and how much of it the capture kept.
struct Record
{
    QByteArray frame;
    int capturedLength; // -1: the whole frame
};

// A pcap file (little-endian, microseconds, Ethernet) with one record per frame.
bool writeCapture(const QString &path, const QList<Record> &records)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    // QDataStream writes each value in the width of its type, so the casts decide the layout: 4 +
    // 2 + 2 + 4 + 4 + 4 + 4 makes the 24 bytes of the pcap file header. The last value, 1, is the
    // link type for Ethernet.
    out << quint32(0xa1b2c3d4) << quint16(2) << quint16(4) << qint32(0) << quint32(0) << quint32(65535) << quint32(1);
    for (const Record &record : records) {
        const QByteArray captured = record.capturedLength < 0 ? record.frame : record.frame.left(record.capturedLength);
        // The captured length comes before the original one. They differ for a cut frame: 30 and
        // 42 for an ARP frame cut at 30 bytes, whose line must still say length 42.
        out << stampSeconds << stampMicroseconds << quint32(captured.size()) << quint32(record.frame.size());
        // Raw, because the stream operator for QByteArray would put a length of its own before the
        // bytes.
        out.writeRawData(captured.constData(), captured.size());
    }
    return out.status() == QDataStream::Ok;
}

// The exit code stays -1 when the program did not start, crashed or had to be killed, so a
// comparison with 0 or 1 fails in those cases.
struct Run
{
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

Run runStandIn(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The recorded stamp is printed as local time, so the machine's own zone would shift the
    // expected 08:54:25.
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    process.setProcessEnvironment(environment);
    process.start(standIn, arguments);
    Run run;
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

} // namespace

// QtTest calls each private slot as a test, feeding it the rows of the slot with the same name
// plus _data where there is one. The cases on recorded files need no privileges; those whose names
// start with live need the namespace pair and are skipped without it.
class TestWindumpStandIn : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so no row sees the files of another.
    void init();

    void frameLines_data();
    void frameLines();
    void filterOnFile_data();
    void filterOnFile();
    void filterThatDoesNotCompile();
    void unknownOption();
    void controlCharacterInArgument_data();
    void controlCharacterInArgument();
    void deviceListing();
    void endsWithItsParent();

    void liveListingShowsTheInterface();
    void liveAnnouncement_data();
    void liveAnnouncement();
    void liveEndsWhenOutputCloses();

private:
    // Writes to one fixed name in the current folder, so a second call within a test replaces the
    // first file. Returns an empty path when writing fails.
    QString capture(const QList<Record> &records);
    // Returns 0 when the interface is not listed; the listing itself counts from 1.
    int pcDeviceNumber();

    // Replacing the pointer in init() deletes the previous folder along with its contents.
    std::unique_ptr<QTemporaryDir> folder;
};

void TestWindumpStandIn::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
}

QString TestWindumpStandIn::capture(const QList<Record> &records)
{
    const QString path = folder->filePath(QStringLiteral("capture.pcap"));
    return writeCapture(path, records) ? path : QString();
}

void TestWindumpStandIn::frameLines_data()
{
    QTest::addColumn<QByteArray>("frame");
    // The value -1 keeps the whole frame, as in Record.
    QTest::addColumn<int>("capturedLength");
    QTest::addColumn<QString>("expected");

    // Length 42 is the 14 byte Ethernet header plus 28 bytes of ARP, so this start fits only
    // unpadded ARP broadcasts from deviceMac.
    const QString header =
            deviceMac + QLatin1String(" > ") + broadcast + QLatin1String(", ethertype ARP (0x0806), length 42: ");
    const QString announcement = header + QLatin1String("arp who-has 192.168.0.10 tell 192.168.0.10");
    // A booting device may leave the target hardware address zero, fill it
    // with the broadcast address or with its own: the line stays the same.
    QTest::newRow("announcement, target MAC zero")
            << arpFrame(broadcast, 1, deviceMac, "192.168.0.10", zeroMac, "192.168.0.10") << -1 << announcement;
    QTest::newRow("announcement, target MAC broadcast")
            << arpFrame(broadcast, 1, deviceMac, "192.168.0.10", broadcast, "192.168.0.10") << -1 << announcement;
    QTest::newRow("announcement, target MAC own")
            << arpFrame(broadcast, 1, deviceMac, "192.168.0.10", deviceMac, "192.168.0.10") << -1 << announcement;
    QTest::newRow("ordinary request") << arpFrame(broadcast, 1, deviceMac, "192.168.0.10", zeroMac, "192.168.0.1") << -1
                                      << header + QLatin1String("arp who-has 192.168.0.1 tell 192.168.0.10");
    QTest::newRow("probe from 0.0.0.0") << arpFrame(broadcast, 1, deviceMac, "0.0.0.0", zeroMac, "10.0.0.5") << -1
                                        << header + QLatin1String("arp who-has 10.0.0.5 tell 0.0.0.0");
    QTest::newRow("reply") << arpFrame("00:11:22:33:44:55", 2, deviceMac, "192.168.0.10", "00:11:22:33:44:55",
                                       "192.168.0.20")
                           << -1
                           << deviceMac +
                    QLatin1String(" > 00:11:22:33:44:55, ethertype ARP (0x0806), length 42: "
                                  "arp reply 192.168.0.10 is-at ") +
                    deviceMac;
    // 18 bytes of padding bring 42 up to 60, the Ethernet minimum without the checksum. Only the
    // printed length may change.
    QTest::newRow("padded to the Ethernet minimum")
            << arpFrame(broadcast, 1, deviceMac, "192.168.0.10", zeroMac, "192.168.0.10") + QByteArray(18, '\0') << -1
            << QString(announcement).replace(QLatin1String("length 42"), QLatin1String("length 60"));
    // 30 bytes leave 16 of the ARP packet: the fixed part of 8 bytes, the sender's MAC and half of
    // the sender's IP address.
    QTest::newRow("ARP truncated in the addresses")
            << arpFrame(broadcast, 1, deviceMac, "192.168.0.10", zeroMac, "192.168.0.10") << 30
            << header + QLatin1String("[|arp]");
    // 17 bytes leave only 3 of the 8 bytes that say what kind of ARP packet this is.
    QTest::newRow("ARP truncated in the fixed part")
            << arpFrame(broadcast, 1, deviceMac, "192.168.0.10", zeroMac, "192.168.0.10") << 17
            << header + QLatin1String("[|arp]");
    // 10 bytes do not reach the end of the 14 byte header, so not even the MAC addresses can be
    // printed.
    QTest::newRow("Ethernet header truncated")
            << arpFrame(broadcast, 1, deviceMac, "192.168.0.10", zeroMac, "192.168.0.10") << 10
            << QStringLiteral("[|ether]");
    QTest::newRow("empty frame") << QByteArray() << -1 << QStringLiteral("[|ether]");
    // The packet ends after its 8 byte fixed part, hence length 22. The unknown hardware type must
    // be reported from that part alone and not as a truncated packet. Protocol 2048 is 0x0800 in
    // decimal.
    QTest::newRow("ARP of another hardware type")
            << ethernet(broadcast, deviceMac, 0x0806, word(6) + word(0x0800) + QByteArray("\x06\x04", 2) + word(1))
            << -1
            << deviceMac + QLatin1String(" > ") + broadcast +
                    QLatin1String(", ethertype ARP (0x0806), length 22: arp, hardware type 6, protocol 2048");
    QTest::newRow("ARP operation 3") << arpFrame(broadcast, 3, deviceMac, "192.168.0.10", zeroMac, "192.168.0.10") << -1
                                     << header + QLatin1String("arp, operation 3");
    QTest::newRow("IPv4 frame") << ethernet(broadcast, deviceMac, 0x0800, QByteArray(20, '\x45')) << -1
                                << deviceMac + QLatin1String(" > ") + broadcast +
                    QLatin1String(", ethertype IPv4 (0x0800), length 34: frame not decoded");
    // A type field below 0x0600 is a payload length, so 46 marks an 802.3 frame and the line shows
    // no ethertype. 14 + 46 gives length 60.
    QTest::newRow("802.3 frame") << ethernet(broadcast, deviceMac, 46, QByteArray(46, '\0')) << -1
                                 << deviceMac + QLatin1String(" > ") + broadcast +
                    QLatin1String(", 802.3, length 60: frame not decoded");
}

void TestWindumpStandIn::frameLines()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, capturedLength);
    QFETCH(QString, expected);

    const Run run = runStandIn({QStringLiteral("-r"), capture({{frame, capturedLength}})});
    QCOMPARE(run.exitCode, 0);
    // Compares the complete output, so a second line or a missing line feed fails as well.
    QCOMPARE(QString::fromUtf8(run.output), stamp + expected + QLatin1Char('\n'));
}

void TestWindumpStandIn::filterOnFile_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("lines");

    // The counts refer to the four frames that filterOnFile() writes: three ARP requests and one
    // IPv4 frame.
    QTest::newRow("none") << QString() << 4;
    QTest::newRow("arp") << "arp" << 3;
    // ether[6:1] is the first byte of the source MAC. Three frames come from 00:11, but the IPv4
    // one among them is dropped by the arp term, which leaves 2.
    QTest::newRow("MAC prefix 00:11") << "arp&&((ether[6:1]==0x00&&ether[7:1]==0x11))" << 2;
    // The second branch adds the request from b4:b5:2f, the start of deviceMac, to the two from
    // 00:11.
    QTest::newRow("two prefixes")
            << "arp&&((ether[6:1]==0x00&&ether[7:1]==0x11)||(ether[6:1]==0xb4&&ether[7:1]==0xb5&&ether[8:1]==0x2f))"
            << 3;
    // All six source bytes are given, so 00:11:22:00:00:02 matches and its neighbour ending in 01
    // does not.
    QTest::newRow("exact sender")
            << "arp&&((ether[6:1]==0x00&&ether[7:1]==0x11&&ether[8:1]==0x22&&ether[9:1]==0x00&&ether[10:1]==0x00&&"
               "ether[11:1]==0x02))"
            << 1;
}

void TestWindumpStandIn::filterOnFile()
{
    QFETCH(QString, filter);
    QFETCH(int, lines);

    const QString first = QStringLiteral("00:11:22:00:00:01");
    const QString second = QStringLiteral("00:11:22:00:00:02");
    // The IPv4 frame shares its source with the first request, so a filter that looked only at the
    // MAC would count one line too many.
    const QString path = capture({{arpFrame(broadcast, 1, first, "10.0.0.1", zeroMac, "10.0.0.1"), -1},
                                  {arpFrame(broadcast, 1, deviceMac, "10.0.0.3", zeroMac, "10.0.0.3"), -1},
                                  {ethernet(broadcast, first, 0x0800, QByteArray(20, '\x45')), -1},
                                  {arpFrame(broadcast, 1, second, "10.0.0.2", zeroMac, "10.0.0.2"), -1}});
    // The -l stands after the file name on purpose of order: options must be accepted on both
    // sides of -r and its value, with the filter last.
    QStringList arguments {
            QStringLiteral("-e"), QStringLiteral("-vv"), QStringLiteral("-n"), QStringLiteral("-r"), path,
            QStringLiteral("-l")};
    // The row without a filter passes no argument at all, which differs from passing an empty one.
    if (!filter.isEmpty())
        arguments << filter;
    const Run run = runStandIn(arguments);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output.count('\n'), lines);
}

void TestWindumpStandIn::filterThatDoesNotCompile()
{
    const QString path = capture({{arpFrame(broadcast, 1, deviceMac, "10.0.0.1", zeroMac, "10.0.0.1"), -1}});
    // The file itself is valid, so the bad hex number in the filter is the only reason to fail.
    const Run run = runStandIn({QStringLiteral("-r"), path, QStringLiteral("arp&&((ether[6:1]==0xZZ))")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.output.isEmpty());
    QCOMPARE(run.errors, QByteArray("WinDump.exe: can't parse filter expression: syntax error\n"));
}

void TestWindumpStandIn::unknownOption()
{
    const Run run = runStandIn({QStringLiteral("-X")});
    QCOMPARE(run.exitCode, 1);
    // Only the first line of the usage text is fixed here; what follows it may change freely.
    QVERIFY(run.errors.startsWith("usage: WinDump.exe -D\n"));
}

void TestWindumpStandIn::controlCharacterInArgument_data()
{
    // FILE stands for a capture file of one announcement.
    QTest::addColumn<QStringList>("arguments");
    // An empty error marks arguments that must be accepted.
    QTest::addColumn<QByteArray>("error");

    // Arguments and positions both count from 1: -r is argument 1, the filter is argument 3, and
    // the line feed follows the three letters of arp.
    QTest::newRow("line feed in the filter")
            << QStringList {"-r", "FILE", "arp\nor ip"} << QByteArray("argument 3 holds a line feed at position 4");
    // The check must not stop at "--", which itself counts as argument 3.
    QTest::newRow("escape in the filter after --")
            << QStringList {"-r", "FILE", "--", "arp", "\x1b[2J"}
            << QByteArray("argument 5 holds a control character (0x1b) at position 1");
    QTest::newRow("carriage return in the device")
            << QStringList {"-i", "1\r"} << QByteArray("argument 2 holds a carriage return at position 2");
    // The position depends on the length of the temporary path, so this row leaves the numbers
    // out.
    QTest::newRow("control character in a joined file name")
            << QStringList {"-rFILE\x01"} << QByteArray("holds a control character (0x01) at position");
    QTest::newRow("delete in an option") << QStringList {"-D\x7f"}
                                         << QByteArray("argument 1 holds a control character (0x7f) at position 3");
    // A tab is a control character too, but between filter words it is plain white space and has
    // to pass.
    QTest::newRow("tabs between filter words") << QStringList {"-r", "FILE", "arp\tor\tip"} << QByteArray();
}

// Such an argument would reach libpcap or the kernel as something else than
// what was written (a filter cut at a line feed, a device name with a CR).
void TestWindumpStandIn::controlCharacterInArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, error);

    const QString path = capture({{arpFrame(broadcast, 1, deviceMac, "10.0.0.1", zeroMac, "10.0.0.1"), -1}});
    // Replaces the word inside longer arguments as well, which the row with -r and the file name
    // joined relies on.
    arguments.replaceInStrings(QStringLiteral("FILE"), path);
    const Run run = runStandIn(arguments);
    if (error.isEmpty()) {
        QCOMPARE(run.errors, QByteArray());
        QCOMPARE(run.output.count('\n'), 1);
        QCOMPARE(run.exitCode, 0);
        return;
    }
    // The error is looked for anywhere in the message, since some rows give only a part of it.
    QVERIFY2(run.errors.startsWith("WinDump.exe: ") && run.errors.contains(error) && run.errors.endsWith('\n'),
             run.errors.constData());
    // No frame line may come out, even where the capture file named in the arguments is readable.
    QCOMPARE(run.output, QByteArray());
    QCOMPARE(run.exitCode, 1);
}

void TestWindumpStandIn::deviceListing()
{
    const Run run = runStandIn({QStringLiteral("-D")});
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = QString::fromUtf8(run.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    // A number, a dot, a name without spaces and an optional description in brackets, such as
    // "1.eth0" or "2.lo (Loopback)".
    static const QRegularExpression format(QStringLiteral("^(\\d+)\\.(\\S+)( \\(.+\\))?$"));
    bool loopbackListed = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = format.match(lines.at(i));
        QVERIFY2(match.hasMatch(), qPrintable(lines.at(i)));
        // The numbers must run from 1 without gaps, because -i takes them to choose a device.
        QCOMPARE(match.captured(1).toInt(), i + 1);
        loopbackListed = loopbackListed || match.captured(2) == QLatin1String("lo");
    }
    QVERIFY(loopbackListed);
}

// The stand-in waits on a FIFO that nobody writes to; its parent (a shell that
// became "sleep") is ended, and the stand-in must end with it.
void TestWindumpStandIn::endsWithItsParent()
{
    const QString fifo = folder->filePath(QStringLiteral("never-written"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString pidFile = folder->filePath(QStringLiteral("standin.pid"));

    QProcess parent;
    parent.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("\"$0\" -r \"$1\" & echo $! > \"$2\"; exec sleep 60"), standIn,
                  fifo, pidFile});
    QVERIFY(parent.waitForStarted());
    QFile pidText(pidFile);
    // The shell creates the file before echo fills it, so its existence alone is not enough.
    QTRY_VERIFY(pidText.exists() && pidText.size() > 0);
    QVERIFY(pidText.open(QIODevice::ReadOnly));
    const qint64 pid = pidText.readAll().trimmed().toLongLong();
    QVERIFY(pid > 0);
    // The stand-in opens the FIFO only after its request to end with its
    // parent: once a writer can open it, the request is in place. The writer
    // stays open, so the stand-in waits on.
    int writer = -1;
    const QByteArray fifoPath = QFile::encodeName(fifo);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open() is how a FIFO is opened without blocking
    QTRY_VERIFY((writer = ::open(fifoPath.constData(), O_WRONLY | O_NONBLOCK)) >= 0);
    QVERIFY(!processEnded(pid));

    parent.kill();
    QVERIFY(parent.waitForFinished());
    const bool ended = QTest::qWaitFor([pid] { return processEnded(pid); }, 5000);
    if (!ended)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    ::close(writer);
    QVERIFY2(ended, "the stand-in outlived its parent");
}

// The PC side's capture device number in the stand-in's own listing.
int TestWindumpStandIn::pcDeviceNumber()
{
    const QByteArray listing = runStandIn({QStringLiteral("-D")}).output;
    const QList<QByteArray> lines = listing.split('\n');
    // The dot and the whole name are compared, so mcp424 is not taken for mcp4242. In "3.mcp4242
    // (text)" the part from the dot up to the space matches and 3 is returned.
    const QByteArray wanted = '.' + NetnsPair::pcInterface().toUtf8();
    for (const QByteArray &line : lines) {
        const int dot = line.indexOf('.');
        if (dot > 0 && line.mid(dot).split(' ').constFirst() == wanted)
            return line.left(dot).toInt();
    }
    return 0;
}

void TestWindumpStandIn::liveListingShowsTheInterface()
{
    SKIP_UNLESS_INSIDE_NAMESPACE_PAIR();
    QVERIFY(pcDeviceNumber() > 0);
}

void TestWindumpStandIn::liveAnnouncement_data()
{
    QTest::addColumn<bool>("interfaceInOneArgument");
    QTest::newRow("-i N in one argument") << true;
    QTest::newRow("-i and N apart") << false;
}

// A real gratuitous request on the wire comes out as the classic line, at once.
void TestWindumpStandIn::liveAnnouncement()
{
    SKIP_UNLESS_INSIDE_NAMESPACE_PAIR();
    QFETCH(bool, interfaceInOneArgument);
    const int number = pcDeviceNumber();
    QVERIFY(number > 0);

    QStringList arguments {QStringLiteral("-e"), QStringLiteral("-vv"), QStringLiteral("-n")};
    if (interfaceInOneArgument)
        arguments << QStringLiteral("-i %1").arg(number);
    else
        arguments << QStringLiteral("-i") << QString::number(number);
    arguments << QStringLiteral("-l") << QStringLiteral("arp");
    QProcess capture;
    // Errors go to the test's own output, which leaves only frame lines to be read below.
    capture.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    capture.start(standIn, arguments);
    QVERIFY(capture.waitForStarted());

    // The capture is open some time after the start: announce until a line comes.
    const QString address = NetnsPair::deviceAddress();
    // Lives until the end of the test and then stops announcing in its destructor.
    const Announcer announcer(address);
    QVERIFY(announcer.isRunning());
    QByteArray output;
    // The condition is evaluated again on each try, so the += gathers a line that arrives in
    // pieces.
    QTRY_VERIFY_WITH_TIMEOUT((output += capture.readAll()).contains('\n'), 10000);
    // More than one announcement may have arrived by now; only the first line is checked.
    const QByteArray line = output.left(output.indexOf('\n'));
    // The MAC must start with 00:11:22, the fixed part of the address that the pair gives its
    // device end; the rest varies with the process id. Both places of %1 receive the same address,
    // which makes the request a gratuitous one.
    static const QRegularExpression expected(
            QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{6} 00:11:22:[0-9a-f:]{8} > ff:ff:ff:ff:ff:ff, ethertype ARP "
                           "\\(0x0806\\), length 42: arp who-has %1 tell %1$")
                    .arg(QRegularExpression::escape(address)));
    QVERIFY2(expected.match(QString::fromUtf8(line)).hasMatch(), line.constData());
    // A live capture has no end of its own, so it is stopped here.
    capture.kill();
    capture.waitForFinished();
}

// The reader of a pipeline ends at once; with no frame to write, the stand-in
// must still notice and end. The shell prints its exit status.
void TestWindumpStandIn::liveEndsWhenOutputCloses()
{
    SKIP_UNLESS_INSIDE_NAMESPACE_PAIR();
    const int number = pcDeviceNumber();
    QVERIFY(number > 0);
    QByteArray status;
    QCOMPARE(TestNetwork::run(QStringLiteral("/bin/bash"),
                              {QStringLiteral("-c"),
                               QStringLiteral("\"$0\" \"-i $1\" arp | true; echo ${PIPESTATUS[0]}"), standIn,
                               QString::number(number)},
                              &status),
             0);
    QCOMPARE(status, QByteArray("0\n"));
}

NETNS_PAIR_TEST_MAIN(TestWindumpStandIn)
#include "tst_windump_standin.moc"
