// The exchange with a device without any window: a core application, the
// caller's own thread doing the work, and loopback addresses only.
#include "deviceaccess.h"

#include <QtTest>

namespace {

const QString mac = QStringLiteral("00:11:22:aa:bb:cc");
// Nothing listens here: a connection is refused at once.
const QString deadAddress = QStringLiteral("127.0.0.29");

} // namespace

// One test makes a real attempt against a loopback address and examines the result; the other
// calls only a static function that builds the refusal text from its arguments, so no connection
// is involved. Messages are compared in full, so a change of wording in DeviceAccess has to be
// repeated here.
class TestDeviceAccess : public QObject
{
    Q_OBJECT

private slots:
    void refusedConnectionIsTold();
    void refusalBeforeContact_data();
    void refusalBeforeContact();
};

void TestDeviceAccess::refusedConnectionIsTold()
{
    DeviceAccess access(mac);
    int lookups = 0;
    // The lambda keeps a reference to the local counter, so it must not be called after this
    // function has returned. Its empty answer would mean that no holder of the address was found.
    access.setNeighbourLookup([&lookups](const QString &, const QString &) {
        ++lookups;
        return QString();
    });
    const DeviceAccess::Result read = access.read(QHostAddress(deadAddress), QString());
    QCOMPARE(read.outcome, DeviceAccess::ConnectionRefused);
    // A refusal has to stay distinct from success, from a cancel and from doubt about which device
    // answered.
    QVERIFY(!read.done() && !read.cancelled() && !read.identityInDoubt());
    QCOMPARE(read.failure,
             QStringLiteral("The device at %1 answers on the network but refuses connections to its Modbus port 502: "
                            "its Modbus service is not running (restart the device), or it is no device that Miralto "
                            "configures.")
                     .arg(deadAddress));
    // A refused connection was answered: nobody is asked who holds the address.
    QCOMPARE(lookups, 0);
}

void TestDeviceAccess::refusalBeforeContact_data()
{
    QTest::addColumn<QString>("sharedWith");
    QTest::addColumn<bool>("onCommandLine");
    QTest::addColumn<QString>("refusal");
    // The address is spelled out here, so changing deadAddress means changing this text too. The
    // trailing space joins it to either ending below.
    const QString shared = QStringLiteral(
            "Another listed device (entry 1, 4) announced the same address 127.0.0.29, so Miralto cannot tell which "
            "device would answer: nothing was read or written. Power one device at a time ");
    // With no other entry sharing the address the text is empty, which means there is no objection
    // to contacting the device.
    QTest::newRow("own address") << QString() << false << QString();
    QTest::newRow("shared in the window") << QStringLiteral("1, 4") << false
                                          << shared +
                    QStringLiteral("(then CLEAR the list and scan again), or give the other device another "
                                   "address first.");
    QTest::newRow("shared on the command line")
            << QStringLiteral("1, 4") << true
            << shared + QStringLiteral("and run the command again, or give the other device another address first.");
}

void TestDeviceAccess::refusalBeforeContact()
{
    QFETCH(QString, sharedWith);
    QFETCH(bool, onCommandLine);
    QFETCH(QString, refusal);
    QCOMPARE(DeviceAccess::refusalBeforeContact(QHostAddress(deadAddress), QString(), sharedWith, onCommandLine, true),
             refusal);
}

QTEST_GUILESS_MAIN(TestDeviceAccess)
#include "tst_deviceaccess.moc"
