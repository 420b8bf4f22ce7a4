// Round trip of the device's IP parameter block read (registers 0xFA10..0xFA15)
// against the libmodbus test server on 127.0.0.9, through Modbustcp beside a plain
// libmodbus client and mbpoll, all in the same run. Prints figures; asserts nothing.
//
//     bench_modbusread [ROUNDS]        (root: the server listens on port 502)
//
// "connect+read+close" is how the device window uses Modbustcp: one connection per
// read. "read on open connection" leaves the connection set-up out. mbpoll is a
// process per read, so it gets fewer rounds.
#include "modbusserverprocess.h"
#include "modbustcp.h"

#include <QApplication>
#include <QByteArray>
#include <QProcess>
#include <QTextStream>

#include <modbus/modbus.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <vector>

namespace {
const char *const serverAddress = "127.0.0.9";
constexpr quint16 ipBlockStart = 0xFA10;
constexpr int ipBlockRegisters = 6;
constexpr int defaultRounds = 2000;
constexpr int warmUpRounds = 50;
const QByteArray factoryResponse = QByteArray::fromHex("0cc0a8000affffff00c0a80002");

using Clock = std::chrono::steady_clock;

struct Figures
{
    double medianUs = 0;
    double p99Us = 0;
    int failures = 0;
};

// Times rounds calls of one read; a call returns whether it got the block.
Figures measure(int rounds, const std::function<bool()> &readOnce)
{
    Figures figures;
    for (int round = 0; round < warmUpRounds && round < rounds; ++round)
        readOnce();
    std::vector<double> samples;
    samples.reserve(static_cast<size_t>(rounds));
    for (int round = 0; round < rounds; ++round) {
        const Clock::time_point start = Clock::now();
        if (!readOnce())
            ++figures.failures;
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(samples.begin(), samples.end());
    figures.medianUs = samples[samples.size() / 2];
    figures.p99Us = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    return figures;
}

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

void printRow(const QString &client, const QString &usage, const QString &rounds, const QString &median,
              const QString &p99, const QString &failures)
{
    out() << client.leftJustified(10) << ' ' << usage.leftJustified(26) << ' ' << rounds.rightJustified(6) << ' '
          << median.rightJustified(12) << ' ' << p99.rightJustified(12) << ' ' << failures.rightJustified(9) << '\n';
}

void printFigures(const QString &client, const QString &usage, int rounds, const Figures &figures)
{
    printRow(client, usage, QString::number(rounds), QString::number(figures.medianUs, 'f', 1),
             QString::number(figures.p99Us, 'f', 1), QString::number(figures.failures));
}

void printRatio(const QString &what, const Figures &ours, const Figures &theirs)
{
    out() << what.leftJustified(48) << " median " << QString::number(ours.medianUs / theirs.medianUs, 'f', 4)
          << "   p99 " << QString::number(ours.p99Us / theirs.p99Us, 'f', 4) << '\n';
}

// The program logs every open, read and close; the figures are about the exchange,
// not about writing debug lines to a terminal.
void discardDebugLines(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        QTextStream(stderr) << message << '\n';
}

using RegisterBlock = std::array<uint16_t, ipBlockRegisters>;

bool libmodbusBlockMatches(const RegisterBlock &registers)
{
    QByteArray block;
    for (const uint16_t value : registers) {
        block.append(static_cast<char>(value >> 8));
        block.append(static_cast<char>(value & 0xFF));
    }
    return block == factoryResponse.mid(1);
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int rounds = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : defaultRounds;
    const int processRounds = std::max(20, rounds / 20);

    ModbusServerProcess server(serverAddress);
    if (!server.start()) {
        QTextStream(stderr) << server.errorText() << '\n';
        return 1;
    }
    qInstallMessageHandler(discardDebugLines);

    Modbustcp modbus;
    const auto modbustcpRead = [&modbus] {
        QByteArray block;
        return modbus.readRegisters(ipBlockStart, ipBlockRegisters, &block) && block == factoryResponse;
    };
    const Figures ourSession = measure(rounds, [&] {
        const bool opened = modbus.open(serverAddress, 0, 255);
        const bool read = opened && modbustcpRead();
        modbus.close();
        return read;
    });
    modbus.open(serverAddress, 0, 255);
    const Figures ourRead = measure(rounds, modbustcpRead);
    modbus.close();

    modbus_t *context = modbus_new_tcp(serverAddress, Modbustcp::port);
    modbus_set_slave(context, 255);
    const auto libmodbusRead = [context] {
        RegisterBlock registers {};
        return modbus_read_registers(context, ipBlockStart, ipBlockRegisters, registers.data()) == ipBlockRegisters &&
                libmodbusBlockMatches(registers);
    };
    const Figures theirSession = measure(rounds, [&] {
        const bool read = modbus_connect(context) == 0 && libmodbusRead();
        modbus_close(context);
        return read;
    });
    modbus_connect(context);
    const Figures theirRead = measure(rounds, libmodbusRead);
    modbus_close(context);
    modbus_free(context);

    const QStringList mbpollArguments {"-m", "tcp",   "-a", "255", "-t", "4:hex",      "-0",
                                       "-r", "64016", "-c", "6",   "-1", serverAddress};
    const Figures mbpollSession = measure(processRounds, [&] {
        QProcess mbpoll;
        mbpoll.start("mbpoll", mbpollArguments, QIODevice::ReadOnly);
        return mbpoll.waitForFinished(5000) && mbpoll.exitStatus() == QProcess::NormalExit && mbpoll.exitCode() == 0 &&
                mbpoll.readAllStandardOutput().contains("[64021]: \t0x0002");
    });

    out() << "Read of 6 holding registers at 0xFA10 from the libmodbus server on " << serverAddress << ":502\n";
    printRow("client", "usage", "rounds", "median (us)", "p99 (us)", "failures");
    printFigures("Modbustcp", "connect+read+close", rounds, ourSession);
    printFigures("libmodbus", "connect+read+close", rounds, theirSession);
    printFigures("mbpoll", "process per read", processRounds, mbpollSession);
    printFigures("Modbustcp", "read on open connection", rounds, ourRead);
    printFigures("libmodbus", "read on open connection", rounds, theirRead);
    out() << "\nRatios (Modbustcp / other, below 1 is faster):\n";
    printRatio("connect+read+close, against libmodbus", ourSession, theirSession);
    printRatio("connect+read+close, against mbpoll", ourSession, mbpollSession);
    printRatio("read on open connection, against libmodbus", ourRead, theirRead);
    return 0;
}
