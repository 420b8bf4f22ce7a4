// Round trip of the device's IP parameter block read (registers 0xFA10..0xFA15)
// against the simulated device on 127.0.0.9, through Modbustcp beside a plain libmodbus
// client and mbpoll, all in the same run. Prints figures; asserts nothing.
//
//     bench_modbusread [ROUNDS]        (root: the device listens on port 502)
//
// The rounds run in batches of ROUNDS (default 500), repeated until the ratios
// (Modbustcp / libmodbus, connect+read+close, the median of a batch's rounds) of the
// last three batches agree within 3 %, at most 20 batches; the ratio's spread over
// the batches is printed.
//
// "connect+read+close" is how the device window uses Modbustcp: one connection per
// read. "read on open connection" leaves the connection set-up out. The clients take
// turns within every round, in an order that rotates, so that a change of load during
// the run reaches all of them alike; the device serves each connection on a thread of
// its own, so the open connections can wait side by side. mbpoll is a process per
// read, so it takes its turn only every 20th round.
#include "modbustcp.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>

#include <modbus/modbus.h>

#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
const char *const deviceAddress = "127.0.0.9";
constexpr quint16 ipBlockStart = 0xFA10;
constexpr int ipBlockRegisters = 6;
constexpr int defaultBatchRounds = 500;
// The ratio is taken as stable once the last stableBatches batch ratios lie
// within stableSpread of their median; maxBatches bounds the run.
constexpr std::size_t stableBatches = 3;
constexpr double stableSpread = 0.03;
constexpr std::size_t maxBatches = 20;
constexpr int warmUpRounds = 50;
constexpr int processEvery = 20;
constexpr int deviceStartMs = 5000;
const QByteArray factoryResponse = QByteArray::fromHex("0cc0a8000affffff00c0a80002");

using Clock = std::chrono::steady_clock;

// One client in one way of use, and its samples.
struct Contender
{
    Contender(QString client, QString usage, int every, std::function<bool()> readOnce)
        : client(std::move(client))
        , usage(std::move(usage))
        , every(every)
        , readOnce(std::move(readOnce))
    { }

    QString client;
    QString usage;
    int every; // takes a turn in every n-th round
    std::function<bool()> readOnce; // whether it got the block
    std::vector<double> samplesUs;
    int failures = 0;

    double quantile(double fraction) const
    {
        std::vector<double> sorted = samplesUs;
        std::sort(sorted.begin(), sorted.end());
        const auto at = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size()));
        return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, at)];
    }
    double median() const { return quantile(0.5); }
};

struct Range
{
    double median;
    double least;
    double most;
};

Range rangeOf(std::vector<double> values)
{
    if (values.empty())
        return {0, 0, 0};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

QString shown(const Range &range, int decimals)
{
    return QStringLiteral("%1 (%2-%3)")
            .arg(range.median, 0, 'f', decimals)
            .arg(range.least, 0, 'f', decimals)
            .arg(range.most, 0, 'f', decimals);
}

// betweenRounds runs after each round, outside the timed reads.
// warmUp rounds first, whose samples are dropped.
void runRounds(int rounds, int warmUp, std::vector<Contender> &contenders, const std::function<void()> &betweenRounds)
{
    for (int round = -warmUp; round < rounds; ++round) {
        betweenRounds();
        for (std::size_t turn = 0; turn < contenders.size(); ++turn) {
            const auto rotation = static_cast<std::size_t>(std::max(round, 0));
            Contender &contender = contenders[(turn + rotation) % contenders.size()];
            if (round % contender.every != 0)
                continue;
            const Clock::time_point start = Clock::now();
            const bool read = contender.readOnce();
            const double elapsedUs = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            if (round < 0)
                continue;
            contender.samplesUs.push_back(elapsedUs);
            if (!read)
                ++contender.failures;
        }
    }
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

void printFigures(const Contender &contender)
{
    printRow(contender.client, contender.usage, QString::number(contender.samplesUs.size()),
             QString::number(contender.median(), 'f', 1), QString::number(contender.quantile(0.99), 'f', 1),
             QString::number(contender.failures));
}

QString ratio(const Contender &ours, const Contender &theirs)
{
    return QString::number(ours.median() / theirs.median(), 'f', 2);
}

void printRatio(const QString &what, const Contender &ours, const Contender &theirs)
{
    out() << what.leftJustified(48) << " median " << ratio(ours, theirs) << "   p99 "
          << QString::number(ours.quantile(0.99) / theirs.quantile(0.99), 'f', 2) << '\n';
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

// The simulated device for the life of the object, its log discarded.
class Device
{
public:
    Device()
    {
        process.setProgram(QStringLiteral(SENSOR_SIM_PATH));
        process.setArguments({"--no-interface", "--address", deviceAddress});
        process.setReadChannel(QProcess::StandardOutput);
        process.start();
    }
    ~Device()
    {
        process.terminate();
        if (!process.waitForFinished(deviceStartMs))
            process.kill();
        process.waitForFinished();
    }
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    bool waitForBoot()
    {
        QByteArray log;
        while (!log.contains("boot 1 complete") && process.waitForReadyRead(deviceStartMs))
            log += process.readAllStandardOutput();
        return log.contains("boot 1 complete");
    }

    // Its log lines (one a request) are read and dropped: a full pipe would stop it.
    void discardLog()
    {
        while (process.waitForReadyRead(0))
            process.readAllStandardOutput();
    }

private:
    QProcess process;
};
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int rounds = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : defaultBatchRounds;
    if (geteuid() != 0) {
        QTextStream(stderr) << "cannot run: the simulated device listens on port 502, which only root may bind\n";
        return 1;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("mbpoll")).isEmpty()) {
        QTextStream(stderr) << "cannot run: the peer mbpoll is not installed (apt-get install mbpoll)\n";
        return 1;
    }

    Device device;
    if (!device.waitForBoot()) {
        QTextStream(stderr) << "the simulated device did not start on " << deviceAddress << ":502\n";
        return 1;
    }
    // The program's own debug lines stay on, as it ships: they go to standard error.

    Modbustcp session;
    Modbustcp openModbustcp;
    const auto modbustcpRead = [](Modbustcp *modbus) {
        QByteArray block;
        return modbus->readRegisters(ipBlockStart, ipBlockRegisters, &block) && block == factoryResponse;
    };
    modbus_t *libmodbusSession = modbus_new_tcp(deviceAddress, Modbustcp::port);
    modbus_t *openLibmodbus = modbus_new_tcp(deviceAddress, Modbustcp::port);
    modbus_set_slave(libmodbusSession, 255);
    modbus_set_slave(openLibmodbus, 255);
    const auto libmodbusRead = [](modbus_t *context) {
        RegisterBlock registers {};
        return modbus_read_registers(context, ipBlockStart, ipBlockRegisters, registers.data()) == ipBlockRegisters &&
                libmodbusBlockMatches(registers);
    };
    const QStringList mbpollArguments {"-m", "tcp",   "-a", "255", "-t", "4:hex",      "-0",
                                       "-r", "64016", "-c", "6",   "-1", deviceAddress};
    if (!openModbustcp.open(deviceAddress, 0, 255) || modbus_connect(openLibmodbus) != 0) {
        QTextStream(stderr) << "cannot connect to the simulated device\n";
        return 1;
    }

    std::vector<Contender> contenders;
    contenders.emplace_back("Modbustcp", "connect+read+close", 1, [&] {
        const bool opened = session.open(deviceAddress, 0, 255);
        const bool read = opened && modbustcpRead(&session);
        session.close();
        return read;
    });
    contenders.emplace_back("libmodbus", "connect+read+close", 1, [&] {
        const bool read = modbus_connect(libmodbusSession) == 0 && libmodbusRead(libmodbusSession);
        modbus_close(libmodbusSession);
        return read;
    });
    contenders.emplace_back("mbpoll", "process per read", processEvery, [&] {
        QProcess mbpoll;
        mbpoll.start("mbpoll", mbpollArguments, QIODevice::ReadOnly);
        return mbpoll.waitForFinished(5000) && mbpoll.exitStatus() == QProcess::NormalExit && mbpoll.exitCode() == 0 &&
                mbpoll.readAllStandardOutput().contains("[64021]: \t0x0002");
    });
    contenders.emplace_back("Modbustcp", "read on open connection", 1, [&] { return modbustcpRead(&openModbustcp); });
    contenders.emplace_back("libmodbus", "read on open connection", 1, [&] { return libmodbusRead(openLibmodbus); });
    // Batches until the ratio of connect+read+close holds still. A batch's
    // ratio is the median of its rounds' ratios: the two clients of a round
    // read side by side, under the same load.
    std::vector<double> batchRatios;
    std::vector<double> ourBatchMedians;
    std::vector<double> theirBatchMedians;
    const auto stable = [&batchRatios] {
        if (batchRatios.size() < stableBatches)
            return false;
        const Range range =
                rangeOf({batchRatios.end() - static_cast<std::ptrdiff_t>(stableBatches), batchRatios.end()});
        return range.most - range.least <= stableSpread * range.median;
    };
    const std::vector<double> &ours = contenders[0].samplesUs;
    const std::vector<double> &theirs = contenders[1].samplesUs;
    while (!stable() && batchRatios.size() < maxBatches) {
        const std::size_t first = ours.size();
        runRounds(rounds, batchRatios.empty() ? warmUpRounds : 0, contenders, [&device] { device.discardLog(); });
        std::vector<double> roundRatios;
        for (std::size_t round = first; round < std::min(ours.size(), theirs.size()); ++round)
            roundRatios.push_back(ours[round] / theirs[round]);
        const auto batch = static_cast<std::ptrdiff_t>(first);
        ourBatchMedians.push_back(rangeOf({ours.begin() + batch, ours.end()}).median);
        theirBatchMedians.push_back(rangeOf({theirs.begin() + batch, theirs.end()}).median);
        batchRatios.push_back(rangeOf(roundRatios).median);
        out() << "batch " << batchRatios.size() << ": connect+read+close Modbustcp "
              << QString::number(ourBatchMedians.back(), 'f', 1) << " us, libmodbus "
              << QString::number(theirBatchMedians.back(), 'f', 1) << " us, ratio of the rounds' median "
              << QString::number(batchRatios.back(), 'f', 3) << '\n';
    }
    openModbustcp.close();
    modbus_close(openLibmodbus);
    modbus_free(openLibmodbus);
    modbus_free(libmodbusSession);

    const Contender &ourSession = contenders[0];
    const Contender &theirSession = contenders[1];
    const Contender &mbpollSession = contenders[2];
    const Contender &ourRead = contenders[3];
    const Contender &theirRead = contenders[4];
    out() << "Read of 6 holding registers at 0xFA10 from the simulated device on " << deviceAddress
          << ":502, rounds interleaved\n";
    printRow("client", "usage", "rounds", "median (us)", "p99 (us)", "failures");
    for (const Contender &contender : contenders)
        printFigures(contender);
    out() << "\nRatios (Modbustcp / other, below 1 is faster):\n";
    printRatio("connect+read+close, against libmodbus", ourSession, theirSession);
    printRatio("connect+read+close, against mbpoll", ourSession, mbpollSession);
    printRatio("read on open connection, against libmodbus", ourRead, theirRead);
    out() << "\nModbus read of the IP block, connect+read+close, batch medians: ours "
          << shown(rangeOf(ourBatchMedians), 1) << " us, libmodbus " << shown(rangeOf(theirBatchMedians), 1)
          << " us, ratio " << shown(rangeOf(batchRatios), 2) << " over " << batchRatios.size() << " batches of "
          << rounds << " rounds (medians, min-max); " << (stable() ? "stable" : "NOT stable") << " within "
          << stableSpread * 100 << " % over the last " << stableBatches << '\n';
    return 0;
}
