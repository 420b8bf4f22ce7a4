// sensor-sim: a stand-in for the network sensor device. It keeps its IP parameters in
// six holding registers at 0xFA10, serves them over Modbus TCP on port 502 of its
// current address, and announces that address by an ARP request whenever it boots.

#include "deviceinterface.h"
#include "eventlog.h"
#include "ipparameters.h"
#include "modbusserver.h"
#include "sensordevice.h"
#include "signalwatch.h"

#include <getopt.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
// Three requests with a pause between them, so an uninterrupted announcement takes at least 400
// ms.
constexpr int announcementCount = 3;
constexpr int announcementIntervalMs = 200;
// Ten minutes.
constexpr int maxDelayMs = 600000;

// Ranges, defaults and option names are repeated here by hand, so a change in parseOptions() or to
// the factory settings needs one here too.
const char *const usage = R"(Usage: sensor-sim (--interface IFACE | --no-interface --address ADDR) [options]

A simulated network sensor device: Modbus TCP server on port 502 that holds its IP
address, mask and gateway in the holding registers 0xFA10-0xFA15 and announces its
address by an ARP request ("who-has A tell A") three times whenever it boots.
SIGHUP reboots it (pending parameters become current); SIGTERM or SIGINT end it.

  --interface IFACE      put the current address on IFACE at every boot, serve on it
                         and announce it there (needs CAP_NET_ADMIN and CAP_NET_RAW)
  --no-interface         leave interfaces alone and send no ARP; serve on --address
  --address ADDR         the address to serve on with --no-interface (e.g. 127.0.0.20)
  --state FILE           keeps the pending parameters across runs (written on each
                         accepted write, read at start)
  --parameters IP,MASK,GATEWAY
                         what a device without a state file boots with
                         (default: factory settings 192.168.0.10,255.255.255.0,192.168.0.2)
  --log FILE             append the event log to FILE instead of standard output
  --pid-file FILE        write the process id to FILE (removed at a clean end)

Fault knobs, for testing clients:
  --delay-ms N           answer each request N ms late
  --byte-by-byte         send each response one byte at a time, 10 ms apart
  --close-mid-frame      send the first half of each response, then close the connection
  --exception CODE       answer every request with exception CODE (1-255)
  --ignore-writes        answer a valid write as stored, but keep the old pending
                         parameters (a device that comes back unchanged after a reboot)
)";

// An empty string means that the option was not given. Once parseOptions() has accepted the
// command line, either interfaceName is set or noInterface is true, never both, and address is set
// exactly when noInterface is.
struct Options
{
    std::string interfaceName;
    bool noInterface = false;
    std::string address;
    std::string statePath;
    std::string logPath;
    std::string pidPath;
    sim::IpParameters initial = sim::factoryParameters();
    sim::FaultKnobs knobs;
};

// Takes the number only if it spans the whole text and lies within low and high, both included.
// Base 0 lets stoi() read prefixes: 0x10 is 16 and 010 is 8. For "10ms" it stops at end 2 while
// the size is 4, so the text is refused.
std::optional<int> parseNumber(const std::string &text, int low, int high)
{
    std::size_t end = 0;
    try {
        const int value = std::stoi(text, &end, 0);
        if (end == text.size() && value >= low && value <= high)
            return value;
    } catch (const std::logic_error &) {
        // not a number, or out of int's range: refused below
    }
    return std::nullopt;
}

// Returns the options, or nothing after printing why they are wrong.
std::optional<Options> parseOptions(int argc, char **argv)
{
    // Starting at 1000 keeps these values clear of the characters getopt_long() also returns, 'h'
    // and '?'.
    enum {
        Interface = 1000,
        NoInterface,
        Address,
        State,
        Parameters,
        Log,
        PidFile,
        Delay,
        ByteByByte,
        CloseMid,
        Exception,
        IgnoreWrites
    };
    // The size counts the all-zero entry that ends the table for getopt_long(), so a new option
    // needs a larger size as well as a row. The null flag pointers make getopt_long() return the
    // last value of the row.
    const std::array<option, 14> longOptions {{{"interface", required_argument, nullptr, Interface},
                                               {"no-interface", no_argument, nullptr, NoInterface},
                                               {"address", required_argument, nullptr, Address},
                                               {"state", required_argument, nullptr, State},
                                               {"parameters", required_argument, nullptr, Parameters},
                                               {"log", required_argument, nullptr, Log},
                                               {"pid-file", required_argument, nullptr, PidFile},
                                               {"delay-ms", required_argument, nullptr, Delay},
                                               {"byte-by-byte", no_argument, nullptr, ByteByByte},
                                               {"close-mid-frame", no_argument, nullptr, CloseMid},
                                               {"exception", required_argument, nullptr, Exception},
                                               {"ignore-writes", no_argument, nullptr, IgnoreWrites},
                                               {"help", no_argument, nullptr, 'h'},
                                               {nullptr, 0, nullptr, 0}}};
    Options options;
    // The returned nullopt becomes the empty result of parseOptions(), so each refusal is a single
    // return statement.
    const auto fail = [](const std::string &why) {
        std::cerr << "sensor-sim: " << why << "\nTry sensor-sim --help\n";
        return std::nullopt;
    };
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic): main's argument vector
    const std::vector<std::string> arguments(argv, argv + argc);
    opterr = 0; // the reasons are reported below, once
    // From here on this variable hides the getopt type of the same name, which the table above
    // still needs.
    int option = 0;
    while ((option = getopt_long(argc, argv, "h", longOptions.data(), nullptr)) != -1) {
        // optarg is null for options without an argument, and a string cannot be built from a null
        // pointer.
        const std::string value = optarg != nullptr ? optarg : "";
        switch (option) {
        case Interface:
            options.interfaceName = value;
            break;
        case NoInterface:
            options.noInterface = true;
            break;
        case Address:
            // Checked for form but kept as text, because the server is given text to listen on.
            if (!sim::parseAddress(value))
                return fail("--address needs a dotted IPv4 address, not \"" + value + "\"");
            options.address = value;
            break;
        case State:
            options.statePath = value;
            break;
        case Parameters: {
            const auto parameters = sim::parseParameterList(value);
            // This wording stays when the list does not parse, as isUsable() is then not called;
            // otherwise isUsable() replaces it with its own reason.
            std::string problem = "expected IP,MASK,GATEWAY";
            if (!parameters || !sim::isUsable(*parameters, &problem))
                return fail(std::string("--parameters \"").append(value).append("\": ").append(problem));
            options.initial = *parameters;
            break;
        }
        case Log:
            options.logPath = value;
            break;
        case PidFile:
            options.pidPath = value;
            break;
        case Delay: {
            // 0 is allowed and the same as leaving the option out.
            const auto delay = parseNumber(value, 0, maxDelayMs);
            if (!delay)
                return fail("--delay-ms needs a number of milliseconds from 0 to " + std::to_string(maxDelayMs));
            options.knobs.delayMs = *delay;
            break;
        }
        case ByteByByte:
            options.knobs.byteByByte = true;
            break;
        case CloseMid:
            options.knobs.closeMidFrame = true;
            break;
        case Exception: {
            // 0 is refused because an exceptionCode of 0 stands for no exception.
            const auto code = parseNumber(value, 1, 255);
            if (!code)
                return fail("--exception needs an exception code from 1 to 255");
            options.knobs.exceptionCode = *code;
            break;
        }
        case IgnoreWrites:
            options.knobs.ignoreWrites = true;
            break;
        // Help ends the program at once, so the checks on required options below do not apply to
        // it.
        case 'h':
            std::fputs(usage, stdout);
            std::exit(EXIT_SUCCESS);
        // getopt_long() returns '?' for an unknown option and for a missing argument alike, hence
        // the wording that covers both.
        default:
            return fail(std::string("unknown option or missing value in \"") +
                        arguments.at(static_cast<std::size_t>(optind - 1)) + "\"");
        }
    }
    if (optind < argc)
        return fail(std::string("unexpected argument \"") + arguments.at(static_cast<std::size_t>(optind)) + "\"");
    // Equal sides mean that both were given (true and true) or neither (false and false). An empty
    // interface name counts as not given.
    if (options.noInterface == !options.interfaceName.empty())
        return fail("give either --interface IFACE or --no-interface");
    if (options.noInterface && options.address.empty())
        return fail("--no-interface needs --address");
    // With an interface the served address comes from the device's parameters and may change at a
    // reboot, so a fixed one would contradict it.
    if (!options.noInterface && !options.address.empty())
        return fail("--address goes with --no-interface (with --interface the device serves on its own address)");
    return options;
}

// Gives an empty text when no knob is on, and main() then logs nothing. A delay of 50 with ignored
// writes reads "fault knobs: delay 50 ms; ignore writes".
std::string knobsText(const sim::FaultKnobs &knobs)
{
    std::vector<std::string> knobsOn;
    if (knobs.delayMs > 0)
        knobsOn.push_back("delay " + std::to_string(knobs.delayMs) + " ms");
    if (knobs.byteByByte)
        knobsOn.emplace_back("byte by byte");
    if (knobs.closeMidFrame)
        knobsOn.emplace_back("close mid-frame");
    if (knobs.exceptionCode != 0)
        knobsOn.push_back("exception " + std::to_string(knobs.exceptionCode));
    if (knobs.ignoreWrites)
        knobsOn.emplace_back("ignore writes");
    std::string text;
    for (const std::string &knob : knobsOn)
        text.append(text.empty() ? "fault knobs: " : "; ").append(knob);
    return text;
}

// Returns the exit status, so that main() can log the reason and leave in one statement.
int cannotStart(sim::EventLog &log, const Options &options, const std::string &error)
{
    log.line("cannot start: " + error);
    // Whoever started the simulator should see why, also when the log goes to a file.
    if (!options.logPath.empty())
        std::cerr << "sensor-sim: cannot start: " << error << "\n";
    return EXIT_FAILURE;
}

// Puts the address on the interface, listens on it and announces it. False when the
// device cannot come up; the reason is in the log.
bool boot(int number, const Options &options, sim::SensorDevice &device, sim::DeviceInterface *interface,
          sim::ModbusServer &server, sim::EventLog &log)
{
    // Has to come first, because the address to assign, serve and announce is read from current()
    // below.
    device.boot();
    const sim::IpParameters &current = device.current();
    const std::string prefix = "boot " + std::to_string(number);
    std::string error;
    // The interface gets its address before listen() is asked to serve on it. A null interface
    // means --no-interface, and the host's settings stay alone.
    if (interface != nullptr && !interface->assign(current, &error)) {
        log.line(prefix + " failed: " + error);
        return false;
    }
    // Without an interface the served address stays that of --address, whatever the device's own
    // parameters say.
    const std::string serving = interface != nullptr ? sim::addressText(current.address) : options.address;
    if (!server.listen(serving, &error)) {
        log.line(prefix + " failed: " + error);
        return false;
    }
    log.line(prefix + ": parameters " + sim::parametersText(current) + "; Modbus TCP on " + serving + ":502");
    // Announcing comes after listen() has succeeded, so a client that reacts to the ARP request
    // finds the port already open.
    if (interface != nullptr) {
        bool sentAll = true;
        for (int sent = 0; sent < announcementCount; ++sent) {
            // announce() stands on the left so that an earlier failure does not stop the later
            // requests from being sent.
            sentAll = interface->announce(current.address, &error) && sentAll;
            // No pause follows the last request. A true result from waitMs() drops the remaining
            // ones and lets the boot finish early.
            if (sent + 1 < announcementCount && sim::SignalWatch::waitMs(announcementIntervalMs))
                break;
        }
        // A failed announcement is logged but does not fail the boot. error holds the latest
        // failure, since announce() writes it only when it fails.
        if (!sentAll)
            log.line(prefix + ": " + error);
        log.line(prefix + ": announced who-has " + sim::addressText(current.address) + " tell " +
                 sim::addressText(current.address) + " from " + interface->macText() + " on " + interface->name());
    }
    log.line(prefix + " complete");
    return true;
}
} // namespace

// Sets everything up once, then boots and serves in a loop until power-off. Exit status 2 means a
// wrong command line; a failed set-up or boot gives a failure status too.
int main(int argc, char **argv)
{
    const auto options = parseOptions(argc, argv);
    if (!options)
        return 2;
    // Declared before the server that is built with it, so it is destroyed after the server.
    sim::EventLog log;
    if (!log.open(options->logPath)) {
        std::perror(("sensor-sim: " + options->logPath).c_str());
        return 1;
    }
    // Must precede the pid file: whoever reads the id there may send SIGHUP at once, and its
    // default action would end the process.
    if (!sim::SignalWatch::install()) {
        std::perror("sensor-sim: signal handlers");
        return 1;
    }
    sim::SensorDevice device(options->initial, options->statePath);
    std::string error;
    // Runs before the interface is touched, so unusable stored parameters stop the start without
    // changing the host.
    if (!device.load(&error)) {
        return cannotStart(log, *options, error);
    }
    // Stays null with --no-interface; boot() and the power-on line test for that.
    std::unique_ptr<sim::DeviceInterface> interface;
    if (!options->noInterface) {
        interface = std::make_unique<sim::DeviceInterface>(options->interfaceName);
        // Opened once for the whole run; reboots change the address but reuse the index and MAC
        // found here.
        if (!interface->open(&error)) {
            return cannotStart(log, *options, error);
        }
    }
    // Written only after the steps that end in cannotStart(), so those leave no pid file behind.
    if (!options->pidPath.empty()) {
        std::ofstream pidFile(options->pidPath, std::ios::trunc);
        // The stream also tests false when the file could not be opened, so one check covers both
        // cases.
        if (!(pidFile << getpid() << '\n')) {
            std::perror(("sensor-sim: " + options->pidPath).c_str());
            return 1;
        }
    }
    log.line("sensor-sim " + std::to_string(getpid()) + " powered on" +
             (interface ? ", interface " + interface->name() + " (" + interface->macText() + ")" : ", no interface"));
    if (const std::string knobs = knobsText(options->knobs); !knobs.empty())
        log.line(knobs);

    // One server object lasts for all boots; each round of the loop calls listen() through boot()
    // and close() before the next.
    sim::ModbusServer server(log, device, options->knobs);
    int status = EXIT_SUCCESS;
    // Boot 1 is the power-on and each later number a reboot. The loop has no condition of its own
    // and ends through the breaks below.
    for (int number = 1;; ++number) {
        // A boot that fails ends the run, also when it is a later reboot with newly written
        // parameters.
        if (!boot(number, *options, device, interface.get(), server, log)) {
            status = EXIT_FAILURE;
            break;
        }
        // Any result other than PowerOff leads to a reboot.
        if (server.serve() == sim::Request::PowerOff)
            break;
        // Logged before the next boot(), while the parameters are still pending.
        log.line("reboot: pending parameters " + sim::parametersText(device.pending()) + " become current");
        // Stops serving on the old address before boot() replaces it on the interface.
        server.close();
    }
    // Both ways out of the loop lead here, so the pid file is removed after a failed boot as well
    // as after a power-off.
    server.close();
    if (!options->pidPath.empty())
        std::remove(options->pidPath.c_str());
    log.line("powered off");
    return status;
}
