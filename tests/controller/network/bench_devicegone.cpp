// Benchmark, not a test: inside a namespace pair of its own (root), how long
// Apply's write (Controller::writeDevice, as the window and the command line
// call it) takes to tell its outcome, beside the peer script that does the
// same by hand: ip addr add (the PC's temporary address), mbpoll writing the
// block, ip addr del. mbpoll's -o sets only its reply wait: it gives up on a
// connection after libmodbus's fixed 0.5 s, whoever answers the address,
// while Miralto waits 2 s for the PC to resolve the address on the segment.
//
//   bench_devicegone [ROUNDS] [--quiet]
//
// "device gone": nobody holds the device's address (switched off, unplugged).
// "device present": a Modbus test server on the devices' side, whose veth
// carries the listed MAC, so that the PC's own neighbour table confirms it.
// Both devices lie outside the PC's subnet, so every write borrows an address
// in theirs. Each round, the contenders take turns in a rotating order and the
// PC's neighbour table is flushed before each, outside the timed part.
#include "benchsupport.h"
#include "controller.h"
#include "modbusserverprocess.h"
#include "netnspair.h"
#include "netsh.h"
#include "sensor.h"
#include "testnetwork.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

const QString mac = QStringLiteral("00:11:22:aa:bb:cc");
const QString presentDevice = QStringLiteral("10.77.1.10");
const QString goneDevice = QStringLiteral("10.77.1.30");
const QString temporaryAddress = QStringLiteral("10.77.1.17/24");
const QString mask = QStringLiteral("255.255.255.0");
const QString gateway = QStringLiteral("10.77.1.1");
// The present device's block: its own address, so that every write leaves it as it was.
const QByteArray presentBlock = QByteArray::fromHex("0a4d010a ffffff00 0a4d0101");
// Miralto's first connection attempt waits 2 s; mbpoll's reply wait, in seconds.
const QString peerWaitSeconds = QStringLiteral("2");
const int waitLimitMs = 60000;

struct Contender
{
    Contender(QString name, std::function<bool()> runOnce)
        : name(std::move(name))
        , runOnce(std::move(runOnce))
    { }

    QString name;
    // Whether it told the outcome expected of it.
    std::function<bool()> runOnce;
    // Runs before the clock starts, after the neighbour table was flushed.
    std::function<void()> before = [] {};
    std::vector<double> samplesMs;
    int unexpected = 0;
};

// The peer script for a device at address: the PC's temporary address, one
// write of the block with mbpoll, the address removed; whether mbpoll wrote.
bool peerScript(const QString &address)
{
    const QString interfaceName = NetnsPair::pcInterface();
    TestNetwork::ip({"addr", "add", temporaryAddress, "dev", interfaceName});
    QByteArray printed;
    const int written =
            TestNetwork::run(QStringLiteral("mbpoll"),
                             {"-m", "tcp", "-a", "255", "-t", "4:hex", "-0", "-r", "64016", "-o", peerWaitSeconds, "-1",
                              address, "0x0A4D", "0x010A", "0xFFFF", "0xFF00", "0x0A4D", "0x0101"},
                             &printed);
    TestNetwork::ip({"addr", "del", temporaryAddress, "dev", interfaceName});
    return written == 0;
}

// A test server in the devices' namespace, stopped by its own id.
class Device
{
public:
    bool start()
    {
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(QStringLiteral("ip"),
                     {"netns", "exec", NetnsPair::deviceNamespace(), ModbusServerProcess::programPath(), "--address",
                      presentDevice, "--block", QString::fromLatin1(presentBlock.toHex()), "--record",
                      records.filePath("r")});
        while (!server.canReadLine()) {
            if (!server.waitForReadyRead(5000))
                return false;
        }
        return server.readLine().trimmed() == "ready";
    }
    ~Device()
    {
        server.terminate();
        if (!server.waitForFinished(3000)) {
            server.kill();
            server.waitForFinished(3000);
        }
    }

private:
    QTemporaryDir records;
    QProcess server;
};

} // namespace

int main(int argc, char *argv[])
{
    const int outerStatus = bench::enterNamespaces(argc, argv);
    if (outerStatus >= 0)
        return outerStatus;
    QApplication application(argc, argv);
    const int rounds = bench::setUp(5).count;
    if (!bench::peerInstalled(QStringLiteral("mbpoll")))
        return 1;

    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        bench::print(stderr, QStringLiteral("cannot prepare the working folder"));
        return 1;
    }
    Netsh::setInterpreterProgram(QStringLiteral(MIRALTO_RUN_DIR "/cmd"));
    Device device;
    if (!NetnsPair::setDeviceMac(mac) ||
        !TestNetwork::ipIn(NetnsPair::deviceNamespace(),
                           QStringLiteral("addr add %1/24 dev %2").arg(presentDevice, NetnsPair::deviceInterface())) ||
        !device.start()) {
        bench::print(stderr, QStringLiteral("cannot start the device at ") + presentDevice);
        return 1;
    }

    Controller controller;
    QString lastMessage;
    QObject::connect(&controller, &Controller::sigMessageToUpperLayer,
                     [&lastMessage](int, const QString &text) { lastMessage = text; });
    if (!controller.listDevice(mac, presentDevice)) {
        bench::print(stderr, QStringLiteral("cannot list the device"));
        return 1;
    }
    Sensor *present = controller.deviceAt(0);
    present->setCaptureInterface(NetnsPair::pcInterface());
    // Another record for the address nobody holds, as if the device had announced it before it went.
    Controller goneController;
    QObject::connect(&goneController, &Controller::sigMessageToUpperLayer,
                     [&lastMessage](int, const QString &text) { lastMessage = text; });
    goneController.listDevice(mac, goneDevice);
    Sensor *gone = goneController.deviceAt(0);
    gone->setCaptureInterface(NetnsPair::pcInterface());

    std::vector<Contender> contenders;
    contenders.emplace_back(QStringLiteral("Miralto, device gone, write"), [&] {
        const bool written = goneController.writeDevice(gone, goneDevice, mask, gateway);
        return !written && lastMessage.contains(QLatin1String("No device answers at"));
    });
    // As when the device was read moments before it was unplugged: the PC's
    // neighbour table still holds it (set up before the clock starts).
    contenders.emplace_back(QStringLiteral("Miralto, gone, entry kept, write"), [&] {
        const bool written = goneController.writeDevice(gone, goneDevice, mask, gateway);
        return !written && lastMessage.contains(QLatin1String("No device answers at"));
    });
    contenders.back().before = [] {
        TestNetwork::ip(
                {"neigh", "replace", goneDevice, "lladdr", mac, "dev", NetnsPair::pcInterface(), "nud", "reachable"});
    };
    contenders.emplace_back(QStringLiteral("Miralto, device gone, read"), [&] {
        return !goneController.readDevice(gone) &&
                gone->readProblemText().startsWith(QLatin1String("No device answers at"));
    });
    contenders.emplace_back(QStringLiteral("peer script, device gone"), [] { return !peerScript(goneDevice); });
    contenders.emplace_back(QStringLiteral("Miralto, device present, write"),
                            [&] { return controller.writeDevice(present, presentDevice, mask, gateway); });
    contenders.emplace_back(QStringLiteral("peer script, device present"), [] { return peerScript(presentDevice); });

    for (int round = 0; round < rounds; ++round) {
        for (std::size_t turn = 0; turn < contenders.size(); ++turn) {
            Contender &contender = contenders[(turn + static_cast<std::size_t>(round)) % contenders.size()];
            TestNetwork::ip({"neigh", "flush", "dev", NetnsPair::pcInterface()});
            contender.before();
            lastMessage.clear();
            QElapsedTimer clock;
            clock.start();
            const bool expected = contender.runOnce();
            contender.samplesMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            if (!expected) {
                ++contender.unexpected;
                bench::print(stderr, contender.name + QLatin1String(": unexpected outcome: ") + lastMessage);
            }
            if (clock.elapsed() > waitLimitMs)
                return 1;
        }
    }

    bench::print(stdout,
                 QStringLiteral("Write of the IP block to a device outside the PC's subnet, %1 rounds "
                                "interleaved (medians; min-max)")
                         .arg(rounds));
    for (const Contender &contender : contenders) {
        const auto [least, most] = std::minmax_element(contender.samplesMs.cbegin(), contender.samplesMs.cend());
        bench::print(stdout,
                     QStringLiteral("  %1 %2 ms (%3-%4), unexpected outcomes: %5")
                             .arg(contender.name.leftJustified(32))
                             .arg(bench::median(contender.samplesMs), 8, 'f', 1)
                             .arg(*least, 0, 'f', 1)
                             .arg(*most, 0, 'f', 1)
                             .arg(contender.unexpected));
    }
    bench::headline(QStringLiteral("device gone, write call to message"), bench::median(contenders[0].samplesMs),
                    bench::median(contenders[3].samplesMs), QStringLiteral("ms"), QStringLiteral("peer script"));
    bench::headline(QStringLiteral("device present, write call to message"), bench::median(contenders[4].samplesMs),
                    bench::median(contenders[5].samplesMs), QStringLiteral("ms"), QStringLiteral("peer script"));
    return 0;
}
