// What only Windows shows, checked with the real Qt for Windows under Wine
// (scripts/gates/wine.sh): netsh's output read by its code page's number,
// miralto-cli's output in the console's code page, the adapter's capture
// name through Qt's own interface list, the neighbour table, the
// administrator check, and the installed program's own working folder.
#include "adapteridentity.h"
#include "administratorrights.h"
#include "consolecodepage.h"
#include "consoletext.h"
#include "neighbourtable.h"
#include "workingfolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <windows.h>

class TestWindows : public QObject
{
    Q_OBJECT

private slots:
    void decodedByNumber_data();
    void decodedByNumber();
    void cliTextInConsoleCodePage();
    void adapterCaptureNames();
    void neighbourTable();
    void administratorRights();
    void installedProgramWorksInUsersFolder();
};

void TestWindows::decodedByNumber_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("850: netsh in German")
            << QByteArray("850") << QByteArray("erh\x94hte Rechte") << QStringLiteral("erh\u00f6hte Rechte");
    QTest::newRow("437") << QByteArray("437") << QByteArray("Caf\x82") << QStringLiteral("Caf\u00e9");
    QTest::newRow("65001") << QByteArray("65001") << QByteArray("B\xc3\xbcro") << QStringLiteral("B\u00fcro");
}

void TestWindows::decodedByNumber()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QString decoded;
    QVERIFY(ConsoleCodePage::decode(bytes, codePage, &decoded));
    QCOMPARE(decoded, text);
    QVERIFY(!ConsoleCodePage::decode(bytes, "12345", &decoded));
}

// Not a console here: the bytes a console of this code page shows as the text.
void TestWindows::cliTextInConsoleCodePage()
{
    const QString text = QStringLiteral("Ger\u00e4t gefunden: B\u00fcro\n");
    UINT codePage = GetConsoleOutputCP();
    if (codePage == 0)
        codePage = GetOEMCP();
    QByteArray expected;
    QVERIFY(ConsoleCodePage::encode(text, QByteArray::number(codePage), &expected));
    QVERIFY(expected != text.toLocal8Bit() || codePage == GetACP());

    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("out.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    ConsoleText::write(&file, text);
    ConsoleText::write(&file, text, ConsoleText::Encoding::Utf8);
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected + text.toUtf8());

    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    ConsoleText::write(&buffer, text);
    QCOMPARE(buffer.data(), expected);
}

// The capture driver names its devices after the adapter's name, a GUID in
// braces; Wine makes it from the interface index.
void TestWindows::adapterCaptureNames()
{
    const QRegularExpression guid(
            QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"),
            QRegularExpression::CaseInsensitiveOption);
    int named = 0;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &netInterface : interfaces) {
        const QString name = AdapterIdentity::captureName(netInterface);
        if (name.isEmpty())
            continue;
        ++named;
        QVERIFY2(guid.match(name).hasMatch(), qPrintable(name));
        const QByteArray listing = "Interpreter\r\n\r\nC:\\>WinDump.exe -D\r\n1.\\Device\\NPF_{00000000-0000-0000-0000-"
                                   "000000000000} (Other)\r\n2.\\Device\\NPF_" +
                name.toLatin1() + " (" + netInterface.humanReadableName().toUtf8() + ")\r\n";
        QCOMPARE(AdapterIdentity::captureNumber(listing, name), 2);
    }
    QVERIFY2(named > 0, "no interface has a capture name");
}

// GetIpNetTable2 answers; the gate may name an entry it put into the table.
void TestWindows::neighbourTable()
{
    const QList<NeighbourTable::Neighbour> neighbours = NeighbourTable::read();
    for (const NeighbourTable::Neighbour &neighbour : neighbours) {
        QCOMPARE(neighbour.mac.size(), 17);
        QVERIFY(neighbour.interfaceIndex > 0);
    }
    const QStringList expected = qEnvironmentVariable("MIRALTO_EXPECTED_NEIGHBOUR").split(QLatin1Char(' '));
    if (expected.size() != 2)
        QSKIP("MIRALTO_EXPECTED_NEIGHBOUR (address and MAC) not set");
    const bool found = std::any_of(neighbours.cbegin(), neighbours.cend(), [&](const NeighbourTable::Neighbour &n) {
        return n.address == QHostAddress(expected.at(0)) && n.mac == expected.at(1);
    });
    QVERIFY2(found, qPrintable(expected.join(QLatin1Char(' '))));
}

// Wine runs every program with an administrator's elevated token.
void TestWindows::administratorRights()
{
    QVERIFY(AdministratorRights::held());
}

void TestWindows::installedProgramWorksInUsersFolder()
{
    QTemporaryDir programFolder;
    QFile marker(programFolder.filePath(WorkingFolder::perUserMarker()));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    QString error;
    QVERIFY2(WorkingFolder::enter(&error, programFolder.path()), qPrintable(error));
    const QString localAppData = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
    QCOMPARE(QDir::currentPath().toLower(), (localAppData + QLatin1String("/Miralto")).toLower());
}

QTEST_GUILESS_MAIN(TestWindows)
#include "tst_windows.moc"
