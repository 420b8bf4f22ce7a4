// The commissioning report: its CSV (header, quoting, cells a spreadsheet
// would run as formulas), where verifications land, and saving it.
#include "commissioningreport.h"

#include <QtTest>

namespace {

// Eleven columns separated by commas, with CR LF at the end. It is there even when the report has
// no rows.
const QByteArray header("Time,MAC,Name,IP before,Mask before,Gateway before,IP written,Mask written,"
                        "Gateway written,Verification,Failure\r\n");
const QString deviceMac = QStringLiteral("00:11:22:00:00:01");

// A write without name, parameters before or verification, successful as long as the failure is
// empty. The time carries its own offset of 3600 seconds, so it comes out as
// 2026-12-17T11:30:05+01:00 in any time zone.
CommissioningReport::Row write(const QString &mac, const QString &ip, const QString &failure = QString())
{
    CommissioningReport::Row row;
    row.time = QDateTime(QDate(2026, 12, 17), QTime(11, 30, 5), Qt::OffsetFromUTC, 3600);
    row.mac = mac;
    row.ipWritten = ip;
    row.maskWritten = QStringLiteral("255.255.255.0");
    row.gatewayWritten = QStringLiteral("0.0.0.0");
    row.failure = failure;
    return row;
}

// An empty address leaves two spaces in a row, which marks a row made for a verification alone; an
// empty verification leaves a space at the end.
QStringList verifications(const CommissioningReport &report)
{
    QStringList texts;
    for (const CommissioningReport::Row &row : report.rows())
        texts << row.mac + QLatin1Char(' ') + row.ipWritten + QLatin1Char(' ') + row.verification;
    return texts;
}

} // namespace

class TestCommissioningReport : public QObject
{
    Q_OBJECT

private slots:
    void emptyReportIsHeader();
    void rowAsCsv();
    void cells_data();
    void cells();
    void newestWriteOfEachDevice();
    void saveReplacesFileWhole();
    void saveFailureTellsWhy();
};

void TestCommissioningReport::emptyReportIsHeader()
{
    QCOMPARE(CommissioningReport().toCsv(), header);
}

void TestCommissioningReport::rowAsCsv()
{
    CommissioningReport report;
    CommissioningReport::Row row = write(deviceMac, QStringLiteral("192.168.5.7"));
    row.name = QStringLiteral("Tür 3");
    row.ipBefore = QStringLiteral("192.168.0.10");
    row.maskBefore = QStringLiteral("255.255.255.0");
    row.gatewayBefore = QStringLiteral("192.168.0.2");
    report.addRow(row);
    report.addRow(write(deviceMac, QStringLiteral("192.168.5.8"), QStringLiteral("No answer from the device")));

    // The name goes out as UTF-8, with C3 BC for "ü". In the second line five commas stand between
    // the MAC and the written address, since the name and the three parameters before are empty.
    QCOMPARE(report.toCsv(),
             header +
                     "2026-12-17T11:30:05+01:00,00:11:22:00:00:01,T\xC3\xBCr 3,192.168.0.10,255.255.255.0,192.168.0.2,"
                     "192.168.5.7,255.255.255.0,0.0.0.0,,\r\n"
                     "2026-12-17T11:30:05+01:00,00:11:22:00:00:01,,,,,192.168.5.8,255.255.255.0,0.0.0.0,,"
                     "No answer from the device\r\n");
}

void TestCommissioningReport::cells_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("cell");

    QTest::newRow("plain") << "Pump 1" << QByteArray("Pump 1");
    QTest::newRow("comma") << "Hall B, north" << QByteArray("\"Hall B, north\"");
    QTest::newRow("quotes doubled") << "say \"hi\"" << QByteArray("\"say \"\"hi\"\"\"");
    QTest::newRow("line break") << "a\nb" << QByteArray("\"a\nb\"");
    // The apostrophe makes a spreadsheet take the cell as text. The first character decides, so a
    // telephone number such as "+49 30" gets one too, while "a=b-c" stays as it is.
    QTest::newRow("formula =") << "=1+2" << QByteArray("'=1+2");
    QTest::newRow("formula +") << "+49 30" << QByteArray("'+49 30");
    QTest::newRow("formula -") << "-2" << QByteArray("'-2");
    QTest::newRow("formula @") << "@SUM(A1)" << QByteArray("'@SUM(A1)");
    QTest::newRow("leading tab") << "\tx" << QByteArray("'\tx");
    QTest::newRow("leading carriage return, quoted too") << "\rx" << QByteArray("\"'\rx\"");
    // The apostrophe goes in before the quoting, so it stands inside the quotes. Put in front of
    // them, it would leave the cell unquoted, and the comma would split it.
    QTest::newRow("formula with a comma")
            << "=HYPERLINK(\"x\",\"y\")" << QByteArray("\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\"");
    QTest::newRow("sign inside") << "a=b-c" << QByteArray("a=b-c");
}

// The name column stands for every text cell.
void TestCommissioningReport::cells()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, cell);

    CommissioningReport report;
    CommissioningReport::Row row;
    row.time = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    row.name = name;
    report.addRow(row);

    // Eleven columns take ten commas: two before the name and eight after it.
    QCOMPARE(report.toCsv(), header + "2026-01-02T03:04:05Z,," + cell + ",,,,,,,,\r\n");
}

// A verification completes the newest successful write to its device; one
// without such a write, or after a failed or verified one, gets a row of its own.
// A device's newest write tells why it failed, whatever rows came after it.
void TestCommissioningReport::newestWriteOfEachDevice()
{
    const QString other = QStringLiteral("00:11:22:00:00:02");
    CommissioningReport report;
    report.addRow(write(deviceMac, QStringLiteral("10.0.0.2")));
    report.addRow(write(other, QStringLiteral("10.0.0.3")));
    report.addRow(write(deviceMac, QStringLiteral("10.0.0.4")));

    report.recordVerification(QStringLiteral("00:11:22:00:00:01"), true, QString());
    report.recordVerification(other, false, QStringLiteral("mismatch: the device reports 10.0.0.9"));
    // Row 1 has its verification already, so this one becomes row 3, with no address written.
    report.recordVerification(other, true, QString());
    report.addRow(write(deviceMac, QStringLiteral("10.0.0.5"), QStringLiteral("No answer")));
    report.recordVerification(deviceMac, true, QString());
    // Neither the failed write in row 4 nor row 5, made by the call before, can take it, so it
    // becomes row 6; the empty text leaves plain "mismatch".
    report.recordVerification(deviceMac, false, QString());

    QCOMPARE(verifications(report),
             (QStringList {
                     "00:11:22:00:00:01 10.0.0.2 ", "00:11:22:00:00:02 10.0.0.3 mismatch: the device reports 10.0.0.9",
                     "00:11:22:00:00:01 10.0.0.4 verified", "00:11:22:00:00:02  verified",
                     "00:11:22:00:00:01 10.0.0.5 ", "00:11:22:00:00:01  verified", "00:11:22:00:00:01  mismatch"}));
    QVERIFY(report.rows().at(3).time.isValid());
    // Rows 5 and 6 are newer but hold no write, so they must not hide the failure in row 4.
    QCOMPARE(report.latestFailureOf(deviceMac), QStringLiteral("No answer"));
    QCOMPARE(report.latestFailureOf(other), QString());
    QCOMPARE(report.latestFailureOf(QStringLiteral("00:11:22:00:00:03")), QString());
}

void TestCommissioningReport::saveReplacesFileWhole()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("report.csv"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Longer than the new report, so writing over it without cutting it off would leave x at the
    // end.
    old.write(QByteArray(4096, 'x'));
    old.close();

    CommissioningReport report;
    report.addRow(write(deviceMac, QStringLiteral("10.0.0.2")));
    QString problem;
    QVERIFY2(report.save(path, &problem), qPrintable(problem));

    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), report.toCsv());
    // No temporary file may stay beside the report.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList {"report.csv"});
}

void TestCommissioningReport::saveFailureTellsWhy()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("missing/report.csv"));

    QString problem;
    QVERIFY(!CommissioningReport().save(path, &problem));

    QVERIFY2(problem.startsWith(
                     QStringLiteral("The report could not be written to %1: ").arg(QDir::toNativeSeparators(path))),
             qPrintable(problem));
    // The words around the path take 37 characters, so more than 40 demands a reason of at least
    // four characters after the colon.
    QVERIFY(problem.size() > path.size() + 40);
}

QTEST_GUILESS_MAIN(TestCommissioningReport)
#include "tst_commissioningreport.moc"
