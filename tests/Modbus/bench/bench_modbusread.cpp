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

#include <modbus/modbus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

void printRow(const char *client, const char *usage, int rounds, const Figures &figures)
{
    std::printf("%-10s %-26s %6d %12.1f %12.1f %9d\n", client, usage, rounds, figures.medianUs, figures.p99Us,
                figures.failures);
}

void printRatio(const char *what, const Figures &ours, const Figures &theirs)
{
    std::printf("%-48s median %8.4f   p99 %8.4f\n", what, ours.medianUs / theirs.medianUs, ours.p99Us / theirs.p99Us);
}

// The program logs every open, read and close; the figures are about the exchange,
// not about writing debug lines to a terminal.
void discardDebugLines(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

bool libmodbusBlockMatches(const uint16_t (&registers)[ipBlockRegisters])
{
    QByteArray block;
    for (const uint16_t value : registers) {
        block.append(static_cast<char>(value >> 8));
        block.append(static_cast<char>(value & 0xFF));
    }
    return block == factoryResponse.mid(1);
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : defaultRounds;
    const int processRounds = std::max(20, rounds / 20);

    ModbusServerProcess server(serverAddress);
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorText()));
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
        uint16_t registers[ipBlockRegisters] = {};
        return modbus_read_registers(context, ipBlockStart, ipBlockRegisters, registers) == ipBlockRegisters &&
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

    std::printf("Read of 6 holding registers at 0xFA10 from the libmodbus server on %s:502\n", serverAddress);
    std::printf("%-10s %-26s %6s %12s %12s %9s\n", "client", "usage", "rounds", "median (us)", "p99 (us)", "failures");
    printRow("Modbustcp", "connect+read+close", rounds, ourSession);
    printRow("libmodbus", "connect+read+close", rounds, theirSession);
    printRow("mbpoll", "process per read", processRounds, mbpollSession);
    printRow("Modbustcp", "read on open connection", rounds, ourRead);
    printRow("libmodbus", "read on open connection", rounds, theirRead);
    std::printf("\nRatios (Modbustcp / other, below 1 is faster):\n");
    printRatio("connect+read+close, against libmodbus", ourSession, theirSession);
    printRatio("connect+read+close, against mbpoll", ourSession, mbpollSession);
    printRatio("read on open connection, against libmodbus", ourRead, theirRead);
    return 0;
}
