// The commissioning plan as the technician's spreadsheet saves it: the rows
// it takes, every kind of row it refuses (with the line named and nothing
// taken), and how listed devices are given their rows.
#include "commissioningplan.h"

#include <QtTest>

namespace {

// A row as "line|mac|ip|mask|gateway|name".
QString rowText(const PlannedDevice &device)
{
    return QStringList {QString::number(device.line), device.mac, device.ip, device.mask, device.gateway, device.name}
            .join(QLatin1Char('|'));
}

QStringList rowTexts(const CommissioningPlan &plan)
{
    QStringList texts;
    for (const PlannedDevice &device : plan.devices())
        texts << rowText(device);
    return texts;
}

const QByteArray header("MAC;IP;Mask;Gateway;Name\n");

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data fills the table for its
// namesake, which runs once per table row. Each test builds its own plan, so none depends on
// another having run.
class TestCommissioningPlan : public QObject
{
    Q_OBJECT

private slots:
    void goodPlan_data();
    void goodPlan();
    void badPlan_data();
    void badPlan();
    void refusedPlanKeepsTheOneBefore();
    void limits_data();
    void limits();
    void assignGivesOwnRowThenFreeRows();
};

// The expected rows are texts as rowText() makes them. Their leading number is the line in the
// file, counted from 1 with the header and the skipped lines.
void TestCommissioningPlan::goodPlan_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("semicolons, MAC and MAC-less rows")
            << QByteArray("MAC;IP;Mask;Gateway;Name\n"
                          "00:11:22:33:44:55;192.168.5.7;255.255.255.0;192.168.5.1;Pump 1\n"
                          ";192.168.5.8;255.255.255.0;0.0.0.0;\n")
            << QStringList {"2|00:11:22:33:44:55|192.168.5.7|255.255.255.0|192.168.5.1|Pump 1",
                            "3||192.168.5.8|255.255.255.0|0.0.0.0|"};
    // The MAC comes out in lower case with colons although written with dashes and capitals, a
    // doubled quote inside quotes becomes one, and a quoted empty cell counts as no MAC.
    QTest::newRow("byte order mark, commas, CR LF, quoted cells as spreadsheets write them")
            << QByteArray("\xEF\xBB\xBFMAC,IP,Mask,Gateway,Name\r\n"
                          "00-11-22-AA-BB-CC,10.0.0.2,255.0.0.0,10.0.0.1,\"Hall B, \"\"north\"\" wall\"\r\n"
                          "\"\",\"10.0.0.3\",255.0.0.0,10.0.0.1,Tür 3\r\n")
            << QStringList {"2|00:11:22:aa:bb:cc|10.0.0.2|255.0.0.0|10.0.0.1|Hall B, \"north\" wall",
                            "3||10.0.0.3|255.0.0.0|10.0.0.1|Tür 3"};
    // As older spreadsheets save on the Mac: a carriage return alone ends each line.
    QTest::newRow("CR line ends")
            << QByteArray("MAC;IP;Mask;Gateway;Name\r00:11:22:33:44:55;192.168.5.7;255.255.255.0;192.168.5.1;Pump 1\r"
                          "\r;192.168.5.8;255.255.255.0;0.0.0.0;\r")
            << QStringList {"2|00:11:22:33:44:55|192.168.5.7|255.255.255.0|192.168.5.1|Pump 1",
                            "4||192.168.5.8|255.255.255.0|0.0.0.0|"};
    QTest::newRow("blank rows and empty spreadsheet rows skipped, line numbers kept")
            << QByteArray(
                       "\n  \nMAC;IP;Mask;Gateway\n;;;;\n\n 00:11:22:33:44:55 ; 172.16.0.9 ;255.255.0.0; 0.0.0.0 ;;;\n")
            << QStringList {"6|00:11:22:33:44:55|172.16.0.9|255.255.0.0|0.0.0.0|"};
    // Outside quotes the header holds only commas, so the comma separates; counting the quoted
    // semicolon would mislead that choice. The row may carry a name although the header names four
    // columns, and the last line needs no line end.
    QTest::newRow("header of four columns, a semicolon inside quotes in a comma plan")
            << QByteArray("\"MAC;address\",IP,Mask,Gateway\n,192.168.1.20,255.255.255.0,192.168.1.1,\"a;b\"")
            << QStringList {"2||192.168.1.20|255.255.255.0|192.168.1.1|a;b"};
}

void TestCommissioningPlan::goodPlan()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, rows);

    CommissioningPlan plan;
    QString problem;
    QVERIFY2(CommissioningPlan::parse(csv, &plan, &problem), qPrintable(problem));
    QCOMPARE(rowTexts(plan), rows);
}

void TestCommissioningPlan::badPlan_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("problem");

    const QByteArray good("00:11:22:33:44:55;192.168.5.7;255.255.255.0;192.168.5.1;Pump 1\n");
    QTest::newRow("empty file") << QByteArray() << "Line 1: The plan is empty";
    QTest::newRow("blank lines only") << QByteArray("\r\n \r\n") << "Line 2: The plan is empty";
    QTest::newRow("no header, a MAC first") << good << "Line 1: The plan has no header row.";
    // Without a MAC in its first cell the row must still be told from a header, or its device
    // would be dropped unnoticed.
    QTest::newRow("no header, a MAC-less row first")
            << QByteArray(";192.168.5.7;255.255.255.0;0.0.0.0\n") << "Line 1: The plan has no header row.";
    QTest::newRow("header of three columns")
            << QByteArray("MAC;IP;Mask\n") + good << "Line 1: The header row names 3 columns";
    QTest::newRow("header without separator")
            << QByteArray("MAC IP Mask Gateway\n") + good << "Line 1: The header row names 1 columns";
    QTest::newRow("header only") << header << "Line 1: The plan lists no device";
    // The byte FC is a Latin-1 "ü" and cannot occur in UTF-8. The literal is split after it since
    // a hex escape takes in every hex digit that follows, here the "c" of "che".
    QTest::newRow("invalid UTF-8") << header + good +
                    QByteArray(";10.0.0.2;255.0.0.0;0.0.0.0;K\xFC"
                               "che\n")
                                   << "Line 3: The line is not valid UTF-8 text.";
    // C0 AF is a two-byte spelling of "/", which UTF-8 allows only as the single byte 2F.
    QTest::newRow("overlong UTF-8") << header + QByteArray(";10.0.0.2;255.0.0.0;0.0.0.0;\xC0\xAF\n")
                                    << "Line 2: The line is not valid UTF-8 text.";
    QTest::newRow("UTF-8 cut off") << header + QByteArray(";10.0.0.2;255.0.0.0;0.0.0.0;T\xC3")
                                   << "Line 2: The line is not valid UTF-8 text.";
    QTest::newRow("surrogate in UTF-8") << header + QByteArray(";10.0.0.2;255.0.0.0;0.0.0.0;\xED\xA0\x80\n")
                                        << "Line 2: The line is not valid UTF-8 text.";
    QTest::newRow("byte order mark inside the plan") << header + QByteArray("\xEF\xBB\xBF;10.0.0.2;255.0.0.0;0.0.0.0\n")
                                                     << "Line 2: A cell holds a control character";
    QTest::newRow("not a MAC") << header + QByteArray("00:11:22:33:44;10.0.0.2;255.0.0.0;0.0.0.0\n")
                               << "Line 2: \"00:11:22:33:44\" is not a MAC address";
    QTest::newRow("address out of range") << header + QByteArray(";192.168.5.256;255.255.255.0;0.0.0.0\n")
                                          << "Line 2: The IP address \"192.168.5.256\" is not an IPv4 address.";
    QTest::newRow("leading zero") << header + QByteArray(";192.168.005.7;255.255.255.0;0.0.0.0\n")
                                  << "Line 2: The IP address \"192.168.005.7\" is not an IPv4 address.";
    QTest::newRow("mask with a gap") << header + QByteArray(";192.168.5.7;255.0.255.0;0.0.0.0\n")
                                     << "Line 2: The subnet mask 255.0.255.0 is not valid";
    QTest::newRow("network address") << header + QByteArray(";192.168.5.0;255.255.255.0;0.0.0.0\n")
                                     << "Line 2: The IP address 192.168.5.0 is the network address";
    // The host part 0.0.9 is neither all zeros nor all ones, so it takes the loopback rule to
    // refuse this row.
    QTest::newRow("loopback address")
            << header + QByteArray(";127.0.0.9;255.0.0.0;0.0.0.0\n")
            << "Line 2: The IP address 127.0.0.9 cannot be given to a device: it is a loopback";
    QTest::newRow("link-local address") << header + QByteArray(";169.254.1.2;255.255.0.0;0.0.0.0\n")
                                        << "Line 2: The IP address 169.254.1.2 cannot be given to a device";
    QTest::newRow("gateway on the network address") << header + QByteArray(";192.168.5.7;255.255.255.0;192.168.5.0\n")
                                                    << "Line 2: The gateway 192.168.5.0 is the network address";
    QTest::newRow("gateway outside the subnet") << header + QByteArray(";192.168.5.7;255.255.255.0;192.168.6.1\n")
                                                << "Line 2: The gateway 192.168.6.1 is outside";
    QTest::newRow("empty gateway") << header + QByteArray(";192.168.5.7;255.255.255.0;\n")
                                   << "Line 2: The gateway \"\" is not an IPv4 address.";
    // MACs are compared after both are brought to one spelling, which is also the one the problem
    // shows.
    QTest::newRow("same MAC twice, other spelling")
            << header + good + QByteArray("00-11-22-33-44-55;192.168.5.8;255.255.255.0;0.0.0.0\n")
            << "Line 3: The MAC address 00:11:22:33:44:55 is already planned in line 2.";
    QTest::newRow("same address twice") << header + good + QByteArray("\n;192.168.5.7;255.255.255.0;0.0.0.0\n")
                                        << "Line 4: The IP address 192.168.5.7 is already planned in line 2.";
    QTest::newRow("too few cells") << header + QByteArray(";192.168.5.7;255.255.255.0\n")
                                   << "Line 2: The row has 3 cells";
    QTest::newRow("a sixth cell") << header + QByteArray(";192.168.5.7;255.255.255.0;0.0.0.0;Pump;spare\n")
                                  << "Line 2: The row has 6 cells";
    QTest::newRow("quote not closed") << header + QByteArray(";192.168.5.7;255.255.255.0;0.0.0.0;\"Pump\n")
                                      << "Line 2: A quoted cell is not closed on its line.";
    QTest::newRow("text after a closing quote") << header + QByteArray(";\"192.168.5.7\"x;255.255.255.0;0.0.0.0\n")
                                                << "Line 2: Text follows the closing quote of a cell.";
    QTest::newRow("tab inside a name") << header + QByteArray(";192.168.5.7;255.255.255.0;0.0.0.0;Pump\t1\n")
                                       << "Line 2: A cell holds a control character";
    // Line feeds end the lines here, so the lone carriage return is part of the name, unlike in
    // the "CR line ends" plan, which has no line feed.
    QTest::newRow("carriage return inside a line")
            << header + QByteArray(";192.168.5.7;255.255.255.0;0.0.0.0;Pump\r1\n")
            << "Line 2: A cell holds a control character";
    QTest::newRow("line separator in a name") << header +
                    QByteArray(";192.168.5.7;255.255.255.0;0.0.0.0;Pump\xE2\x80\xA8"
                               "1\n") << "Line 2: A cell holds a control character";
    QTest::newRow("name too long") << header + QByteArray(";192.168.5.7;255.255.255.0;0.0.0.0;") +
                    QByteArray(101, 'x') +
                    '\n' << "Line 2: The name is longer than 100 characters.";
}

void TestCommissioningPlan::badPlan()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, problem);

    CommissioningPlan plan;
    QString found;
    QVERIFY(!CommissioningPlan::parse(csv, &plan, &found));
    QVERIFY2(found.startsWith(problem), qPrintable(found));
    QVERIFY(plan.isEmpty());
}

void TestCommissioningPlan::refusedPlanKeepsTheOneBefore()
{
    CommissioningPlan plan;
    QString problem;
    QVERIFY(CommissioningPlan::parse(header + ";10.0.0.2;255.0.0.0;0.0.0.0;kept\n", &plan, &problem));
    QVERIFY(plan.assign(QStringLiteral("00:11:22:00:00:01")));

    // The first new row is good and the second repeats its address, so the refusal comes after a
    // row has been read. Writing rows straight into the plan would already have replaced "kept".
    QVERIFY(!CommissioningPlan::parse(header + ";10.0.0.3;255.0.0.0;0.0.0.0;good\n;10.0.0.3;255.0.0.0;0.0.0.0\n", &plan,
                                      &problem));

    QCOMPARE(rowTexts(plan), QStringList {"2||10.0.0.2|255.0.0.0|0.0.0.0|kept"});
    QCOMPARE(plan.holderOf(0), QStringLiteral("00:11:22:00:00:01"));
}

void TestCommissioningPlan::limits_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("problem");

    QByteArray most = header;
    for (int row = 0; row < CommissioningPlan::maxDevices; ++row)
        most += QStringLiteral(";10.%1.%2.1;255.255.255.0;0.0.0.0\n").arg(row / 256).arg(row % 256).toLatin1();
    QTest::newRow("4096 devices") << most << QString();
    QTest::newRow("4097 devices") << most + ";10.200.0.1;255.255.255.0;0.0.0.0\n"
                                  << "Line 4098: The plan lists more than 4096 devices.";
    // Blank lines after the header, up to one byte past the limit.
    // Rows of 32 bytes: the byte past 1 MiB begins line 32769.
    QByteArray row(";10.0.0.2;255.0.0.0;0.0.0.0;");
    // The text so far is 28 bytes, so three x and the line feed make 32.
    row += QByteArray(31 - row.size(), 'x') + '\n';
    QByteArray large = "MAC;IP;Mask;Gateway;Name;;;;;;;\n";
    while (large.size() <= CommissioningPlan::maxBytes)
        large += row;
    QTest::newRow("one byte past 1 MiB") << large << "Line 32769: The plan goes on past 1048576 bytes";
}

void TestCommissioningPlan::limits()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, problem);

    CommissioningPlan plan;
    QString found;
    QCOMPARE(CommissioningPlan::parse(csv, &plan, &found), problem.isEmpty());
    QVERIFY2(found.startsWith(problem), qPrintable(found));
}

// Own rows by MAC in any spelling; MAC-less rows in order, each kept by the
// device that took it; none left gives nothing.
void TestCommissioningPlan::assignGivesOwnRowThenFreeRows()
{
    CommissioningPlan plan;
    QString problem;
    QVERIFY(CommissioningPlan::parse(header +
                                             "00:11:22:00:00:0a;10.0.0.10;255.0.0.0;0.0.0.0;own A\n"
                                             ";10.0.0.11;255.0.0.0;0.0.0.0;first free\n"
                                             ";10.0.0.12;255.0.0.0;0.0.0.0;second free\n"
                                             "00:11:22:00:00:0b;10.0.0.13;255.0.0.0;0.0.0.0;own B\n",
                                     &plan, &problem));
    const QString c = QStringLiteral("00:11:22:00:00:0c");
    const QString d = QStringLiteral("00:11:22:00:00:0d");
    // rowOf() only looks up: until assign() has given c a row there is none, although free rows
    // exist.
    QCOMPARE(plan.rowOf(c), nullptr);
    QCOMPARE(plan.holderOf(1), QString());

    // The plan's first row is still unheld but names a MAC, so it is passed over.
    QCOMPARE(plan.assign(c)->name, QStringLiteral("first free"));
    QCOMPARE(plan.assign(QStringLiteral("00:11:22:00:00:0A"))->name, QStringLiteral("own A"));
    // Asking again must not use up a second free row.
    QCOMPARE(plan.assign(c)->name, QStringLiteral("first free"));
    QCOMPARE(plan.assign(d)->name, QStringLiteral("second free"));
    // The row of "own B" is still unheld, yet it is kept for its MAC.
    QCOMPARE(plan.assign(QStringLiteral("00:11:22:00:00:0e")), nullptr);
    QCOMPARE(plan.assign(QStringLiteral("00:11:22:00:00:0B"))->name, QStringLiteral("own B"));

    QCOMPARE(plan.rowOf(d)->line, 4);
    QCOMPARE(plan.rowOf(QStringLiteral("00:11:22:00:00:0e")), nullptr);
    // The holder is given as assign() was told it, so 0A stays in capitals although the plan
    // writes 0a.
    const QStringList holders {plan.holderOf(0), plan.holderOf(1), plan.holderOf(2), plan.holderOf(3)};
    QCOMPARE(holders, (QStringList {"00:11:22:00:00:0A", c, d, "00:11:22:00:00:0B"}));
}

QTEST_GUILESS_MAIN(TestCommissioningPlan)
#include "tst_commissioningplan.moc"
