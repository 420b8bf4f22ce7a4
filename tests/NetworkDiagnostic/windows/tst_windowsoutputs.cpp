// The decisions taken on what Windows prints, checked on Linux against outputs
// in the Windows programs' own form (outputs/): which capture listing line is
// which adapter, which bytes a command text becomes in the console's code
// page, whether netsh's dump shows DHCP, and which Windows versions are after XP.
#include "adapteridentity.h"
#include "codepagecases.h"
#include "consolecodepage.h"
#include "netshoutput.h"
#include "windowsversion.h"

#include <QFile>
#include <QtTest>

namespace {

// Returns the bytes of a recorded output exactly as stored: without text mode, carriage returns
// and code page bytes reach the parsers unchanged. A file that cannot be opened ends the whole run
// through qFatal, so it cannot pass for an empty output.
QByteArray output(const QString &name)
{
    QFile file(QStringLiteral(WINDOWS_OUTPUTS "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Cannot read %s", qPrintable(file.fileName()));
    return file.readAll();
}

} // namespace

// Qt Test calls each _data slot before the slot it is named after, then runs that slot once per
// row. The names and types in QFETCH must therefore match the columns added there.
class TestWindowsOutputs : public QObject
{
    Q_OBJECT

private slots:
    void captureNumber_data();
    void captureNumber();
    void encode_data();
    void encode();
    void commandInReportedCodePage_data();
    void commandInReportedCodePage();
    void germanDumpDhcp_data();
    void germanDumpDhcp();
    void afterXp_data();
    void afterXp();
};

// The expected number is the one printed in front of the adapter in the listing, and 0 means that
// no line matches.
void TestWindowsOutputs::captureNumber_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QString>("captureName");
    QTest::addColumn<int>("number");

    const QByteArray windows = output(QStringLiteral("windump-listing.txt"));
    QTest::newRow("first adapter") << windows << QStringLiteral("{5A1E7B1C-2D4F-4E8A-9C3B-7F6D5E4A3B21}") << 1;
    QTest::newRow("last adapter") << windows << QStringLiteral("{B7C4D3E2-1A09-4F8E-8D7C-6B5A49382716}") << 3;
    // Letter case must not matter in a GUID, while the ETH0 row below demands that it does in a
    // system name.
    QTest::newRow("GUID in lower case") << windows << QStringLiteral("{0f3a9e22-6b71-4c1d-a5e8-3d2c1b0a9f87}") << 2;
    QTest::newRow("adapter not listed") << windows << QStringLiteral("{11111111-2222-3333-4444-555555555555}") << 0;
    // What Qt 5.15 calls an adapter on Windows is not in the listing.
    QTest::newRow("Qt's own name") << windows << QStringLiteral("ethernet_32769") << 0;
    // This text and the next row's are only pieces of a listed name, so a plain substring search
    // would wrongly find an adapter.
    QTest::newRow("part of a GUID") << windows << QStringLiteral("{5A1E7B1C") << 0;
    QTest::newRow("driver prefix alone") << windows << QStringLiteral("Device") << 0;
    // The full GUID is there, but no number leads the line, as when a console echoes a command.
    QTest::newRow("unnumbered echo") << QByteArray("C:\\>echo {5A1E7B1C-2D4F-4E8A-9C3B-7F6D5E4A3B21}\r\n")
                                     << QStringLiteral("{5A1E7B1C-2D4F-4E8A-9C3B-7F6D5E4A3B21}") << 0;
    // An empty text is contained in every line, so without a check of its own it could match the
    // first adapter.
    QTest::newRow("empty name") << windows << QString() << 0;

    // The numbers skip from 2 to 12, so the result has to be read from the line: counting lines
    // would give 3 for "lo", and taking one digit would give 1 or 2.
    const QByteArray posixListing =
            "1.eth0 [Up, Running, Connected]\n2.eth10 [Up, Running]\n12.lo [Up, Running, Loopback]\n";
    QTest::newRow("system name") << posixListing << QStringLiteral("eth10") << 2;
    QTest::newRow("whole number") << posixListing << QStringLiteral("lo") << 12;
    QTest::newRow("prefix of another name") << posixListing << QStringLiteral("eth1") << 0;
    QTest::newRow("letter case counts for system names") << posixListing << QStringLiteral("ETH0") << 0;
    // 1234567 would fit in an int, yet the line is refused: the length of the number is limited.
    QTest::newRow("seven digits") << QByteArray("1234567.eth0\n") << QStringLiteral("eth0") << 0;
}

void TestWindowsOutputs::captureNumber()
{
    QFETCH(QByteArray, listing);
    QFETCH(QString, captureName);
    QFETCH(int, number);
    QCOMPARE(AdapterIdentity::captureNumber(listing, captureName), number);
}

// The same table that the Win32 encoder passes under Wine.
void TestWindowsOutputs::encode_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expressible");
    QTest::addColumn<QByteArray>("bytes");

    // A null bytes pointer in the table marks a text that its code page cannot express; such a row
    // expects encode() to return false.
    for (const CodePageCase &row : codePageCases) {
        QTest::newRow(row.name) << QByteArray::number(row.codePage) << QString::fromUtf16(row.text)
                                << (row.bytes != nullptr) << QByteArray(row.bytes);
    }
    // Numbers that Windows would read as "the system's code page".
    QTest::newRow("code page 1") << QByteArray("1") << QStringLiteral("abc") << false << QByteArray();
    QTest::newRow("no number") << QByteArray() << QStringLiteral("abc") << false << QByteArray();
    // One above the largest 16-bit value: cut to 16 bits, 65536 would become 0.
    QTest::newRow("beyond 65535") << QByteArray("65536") << QStringLiteral("abc") << false << QByteArray();
}

void TestWindowsOutputs::encode()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QString, text);
    QFETCH(bool, expressible);
    QFETCH(QByteArray, bytes);

    // The preset value shows whether a refused text leaves the caller's buffer alone; an encoder
    // that cleared it before failing would not pass.
    QByteArray encoded("untouched");
    QCOMPARE(ConsoleCodePage::encode(text, codePage, &encoded), expressible);
    QCOMPARE(encoded, expressible ? bytes : QByteArray("untouched"));
}

void TestWindowsOutputs::commandInReportedCodePage_data()
{
    QTest::addColumn<QString>("chcpOutput");
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QByteArray>("bytes");

    // The u umlaut is the single byte 81 in both 850 and 437, but the two bytes C3 BC in UTF-8.
    // The hex escape ends before the "r", which is no hex digit.
    QTest::newRow("German 850") << QStringLiteral("chcp-850.txt") << QByteArray("850")
                                << QByteArray("netsh -f \"C:\\Users\\J\x81rgen\\Miralto/restore.txt\" \r\n");
    QTest::newRow("English 437") << QStringLiteral("chcp-437.txt") << QByteArray("437")
                                 << QByteArray("netsh -f \"C:\\Users\\J\x81rgen\\Miralto/restore.txt\" \r\n");
    QTest::newRow("UTF-8 65001") << QStringLiteral("chcp-65001.txt") << QByteArray("65001")
                                 << QByteArray("netsh -f \"C:\\Users\\J\xc3\xbcrgen\\Miralto/restore.txt\" \r\n");
}

void TestWindowsOutputs::commandInReportedCodePage()
{
    QFETCH(QString, chcpOutput);
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, bytes);

    QByteArray reported;
    // The number parsed here goes straight into encode() below, so the two functions must agree on
    // its form. QVERIFY leaves the slot on failure, and nothing is encoded with an unset code
    // page.
    QVERIFY(NetshOutput::parseCodePage(output(chcpOutput), &reported));
    QCOMPARE(reported, codePage);
    QByteArray encoded;
    QVERIFY(ConsoleCodePage::encode(QStringLiteral("netsh -f \"C:\\Users\\J\u00fcrgen\\Miralto/restore.txt\" \r\n"),
                                    reported, &encoded));
    QCOMPARE(encoded, bytes);
}

void TestWindowsOutputs::germanDumpDhcp_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("usesDhcp");

    QTest::newRow("static interface") << QStringLiteral("LAN-Verbindung") << false;
    QTest::newRow("DHCP interface with umlaut") << QStringLiteral("B\u00fcro-WLAN") << true;
    // An interface the dump does not mention counts as using DHCP, so only a static configuration
    // found in the dump gives false.
    QTest::newRow("interface not in the dump") << QStringLiteral("LAN-Verbindung 2") << true;
}

void TestWindowsOutputs::germanDumpDhcp()
{
    QFETCH(QString, name);
    QFETCH(bool, usesDhcp);
    QCOMPARE(NetshOutput::dumpShowsDhcp(output(QStringLiteral("netsh-dump-de.txt")), name), usesDhcp);
}

void TestWindowsOutputs::afterXp_data()
{
    // The rows need the ul suffix because Qt Test checks the type of each value against its column
    // when the row is filled.
    QTest::addColumn<unsigned long>("major");
    QTest::addColumn<unsigned long>("minor");
    QTest::addColumn<bool>("afterXp");

    QTest::newRow("NT 4.0") << 4ul << 0ul << false;
    QTest::newRow("2000") << 5ul << 0ul << false;
    QTest::newRow("XP") << 5ul << 1ul << false;
    // The boundary lies between 5.1 and 5.2, so the major number alone cannot decide.
    QTest::newRow("XP x64 and Server 2003") << 5ul << 2ul << true;
    // Here the minor number is lower than XP's, so it may count only when the major number is 5.
    QTest::newRow("Vista") << 6ul << 0ul << true;
    QTest::newRow("8 as GetVersionEx shows 8.1 and 10") << 6ul << 2ul << true;
    QTest::newRow("10 and 11") << 10ul << 0ul << true;
}

void TestWindowsOutputs::afterXp()
{
    QFETCH(unsigned long, major);
    QFETCH(unsigned long, minor);
    QFETCH(bool, afterXp);
    QCOMPARE(WindowsVersion::isAfterXp(major, minor), afterXp);
}

// Creates a QCoreApplication only, so the tests run without a display.
QTEST_GUILESS_MAIN(TestWindowsOutputs)
#include "tst_windowsoutputs.moc"
