// miralto-cli's output: results on one stream, messages with the window's
// prefixes on the other; with JSON one compact object per line on each.
#include "clioutput.h"
#include "messages.h"

#include <QBuffer>
#include <QtTest>

#include <functional>

// What a test row tells the output.
using Telling = std::function<void(CliOutput &)>;
// Qt Test keeps the values of a row as QVariant, so the function type has to be known to the
// meta-type system before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(Telling)

class TestCliOutput : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds this function by its name, runs it first and then calls lines() once for each
    // row it adds.
    void lines_data();
    void lines();
};

// Apart from the last row, each telling is used twice, once plain and once with JSON, so both
// forms are checked against the same calls. The values of a row must follow the order of the
// columns.
void TestCliOutput::lines_data()
{
    QTest::addColumn<bool>("json");
    QTest::addColumn<Telling>("tell");
    QTest::addColumn<QByteArray>("results");
    QTest::addColumn<QByteArray>("messages");
    QTest::addColumn<bool>("error");

    // Two devices with the same IP address: each gets its own line, because nothing is merged by
    // address.
    const auto found = [](CliOutput &output) {
        output.device("00:11:22:33:44:55", "192.168.0.10");
        output.device("00:11:22:33:44:66", "192.168.0.10");
    };
    // The lambda is wrapped in Telling because the type of a value streamed into a row must be
    // that of its column, and a bare lambda has a type of its own.
    QTest::newRow("devices") << false << Telling(found)
                             << QByteArray("00:11:22:33:44:55 192.168.0.10\n00:11:22:33:44:66 192.168.0.10\n")
                             << QByteArray() << false;
    // The keys stand in alphabetical order, not in the order of the arguments: device() takes the
    // MAC first, yet "ip" comes before "mac". The comparison is by bytes, so another order of keys
    // fails the row.
    QTest::newRow("devices, JSON") << true << Telling(found)
                                   << QByteArray(
                                              "{\"event\":\"device\",\"ip\":\"192.168.0.10\",\"mac\":\"00:11:22:33:44:"
                                              "55\"}\n{\"event\":\"device\",\"ip\":\"192.168.0.10\",\"mac\":\"00:"
                                              "11:22:33:44:66\"}\n")
                                   << QByteArray() << false;

    // The first argument becomes the event name in JSON. Plain output leaves it out, so a read and
    // a written line have the same form there.
    const auto readAndWritten = [](CliOutput &output) {
        output.parameters("read", "00:11:22:33:44:55", "192.168.0.10", "255.255.255.0", "192.168.0.2");
        output.parameters("written", "00:11:22:33:44:55", "10.1.2.3", "255.0.0.0", "0.0.0.0");
    };
    QTest::newRow("parameters") << false << Telling(readAndWritten)
                                << QByteArray("00:11:22:33:44:55 192.168.0.10 255.255.255.0 192.168.0.2\n"
                                              "00:11:22:33:44:55 10.1.2.3 255.0.0.0 0.0.0.0\n")
                                << QByteArray() << false;
    QTest::newRow("parameters, JSON")
            << true << Telling(readAndWritten)
            << QByteArray("{\"event\":\"read\",\"gateway\":\"192.168.0.2\",\"ip\":\"192.168.0.10\",\"mac\":\"00:11:"
                          "22:33:44:55\",\"mask\":\"255.255.255.0\"}\n"
                          "{\"event\":\"written\",\"gateway\":\"0.0.0.0\",\"ip\":\"10.1.2.3\",\"mac\":\"00:11:22:33:"
                          "44:55\",\"mask\":\"255.0.0.0\"}\n")
            << QByteArray() << false;

    const auto interfaces = [](CliOutput &output) {
        output.interfaceName("lo");
        output.interfaceName("Ethernet \"2\"");
    };
    // One device that matches, one that does not and one that could not be checked: the three
    // outcomes side by side.
    const auto verified = [](CliOutput &output) {
        output.verification("00:11:22:33:44:55", true, QString());
        output.verification("00:11:22:33:44:66", false, "the device announced 192.168.0.10");
        output.failure("00:11:22:33:44:77", "No answer from the device at 192.168.0.10.");
    };
    // A mismatch and a failure are results like any other: they go to the result stream, the
    // message stream stays empty and errorTold() stays false.
    QTest::newRow("verifications") << false << Telling(verified)
                                   << QByteArray("00:11:22:33:44:55 verified\n"
                                                 "00:11:22:33:44:66 mismatch: the device announced 192.168.0.10\n"
                                                 "00:11:22:33:44:77 failed: No answer from the device at "
                                                 "192.168.0.10.\n")
                                   << QByteArray() << false;
    // The event is "verified" for a mismatch too, so a reader has to look at "matches". The detail
    // is written even when it is empty, while a failure has an event of its own with a reason
    // instead.
    QTest::newRow("verifications, JSON")
            << true << Telling(verified)
            << QByteArray("{\"detail\":\"\",\"event\":\"verified\",\"mac\":\"00:11:22:33:44:55\",\"matches\":true}\n"
                          "{\"detail\":\"the device announced 192.168.0.10\",\"event\":\"verified\",\"mac\":\"00:"
                          "11:22:33:44:66\",\"matches\":false}\n"
                          "{\"event\":\"failed\",\"mac\":\"00:11:22:33:44:77\",\"reason\":\"No answer from the "
                          "device at 192.168.0.10.\"}\n")
            << QByteArray() << false;

    QTest::newRow("interfaces") << false << Telling(interfaces) << QByteArray("lo\nEthernet \"2\"\n") << QByteArray()
                                << false;
    // The quotes inside the name are escaped in JSON; the plain row above expects them unchanged.
    QTest::newRow("interfaces, JSON escaped")
            << true << Telling(interfaces)
            << QByteArray("{\"event\":\"interface\",\"name\":\"lo\"}\n"
                          "{\"event\":\"interface\",\"name\":\"Ethernet \\\"2\\\"\"}\n")
            << QByteArray() << false;

    // A message of several lines stays one message: one JSON object.
    const auto told = [](CliOutput &output) {
        output.messageFromLowerLayer(MessageInfo, "Scanning started, please reboot the device");
        output.messageFromLowerLayer(MessageWarning, "Please select one interface");
        output.messageFromLowerLayer(MessageError, "It could not be removed.\nRemove it by hand: netsh");
    };
    // The prefix is written once per message, so the second line of the error has none, and three
    // messages give four lines. The one error among them makes errorTold() true.
    QTest::newRow("messages") << false << Telling(told) << QByteArray()
                              << QByteArray("INFO: Scanning started, please reboot the device\n"
                                            "WARNING: Please select one interface\n"
                                            "ERROR: It could not be removed.\nRemove it by hand: netsh\n")
                              << true;
    // The line break inside the error becomes the two characters \n, which keeps the output at
    // three lines for three messages.
    QTest::newRow("messages, JSON")
            << true << Telling(told) << QByteArray()
            << QByteArray("{\"event\":\"message\",\"level\":\"info\",\"text\":\"Scanning started, please reboot the "
                          "device\"}\n"
                          "{\"event\":\"message\",\"level\":\"warning\",\"text\":\"Please select one interface\"}\n"
                          "{\"event\":\"message\",\"level\":\"error\",\"text\":\"It could not be removed.\\nRemove it "
                          "by hand: netsh\"}\n")
            << true;
    // The rows above mix a warning with an error, so only a warning by itself can show that it
    // leaves errorTold() false.
    QTest::newRow("warnings are no errors") << false << Telling([](CliOutput &output) {
        output.messageFromLowerLayer(MessageWarning, "Please select one device");
    }) << QByteArray() << QByteArray("WARNING: Please select one device\n")
                                            << false;
}

void TestCliOutput::lines()
{
    QFETCH(bool, json);
    QFETCH(Telling, tell);
    QFETCH(QByteArray, results);
    QFETCH(QByteArray, messages);
    QFETCH(bool, error);

    QBuffer resultStream;
    QBuffer messageStream;
    // A QBuffer takes no data until it is open, so both are opened before the output gets them.
    QVERIFY(resultStream.open(QIODevice::WriteOnly));
    QVERIFY(messageStream.open(QIODevice::WriteOnly));
    // Each row has its own output, so an error told in one row cannot show up in the next.
    CliOutput output(json, &resultStream, &messageStream);
    tell(output);
    QCOMPARE(resultStream.data(), results);
    QCOMPARE(messageStream.data(), messages);
    QCOMPARE(output.errorTold(), error);
}

// Only a QCoreApplication is created, so the test runs without a display.
QTEST_GUILESS_MAIN(TestCliOutput)
#include "tst_clioutput.moc"
