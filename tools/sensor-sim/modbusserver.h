// The device's Modbus TCP server on port 502: accepts clients, frames their requests
// with libmodbus, lets the SensorDevice answer them, and misbehaves on request.
#pragma once

#include "bytes.h"
#include "eventlog.h"
#include "sensordevice.h"
#include "signalwatch.h"

#include <modbus/modbus.h>

#include <chrono>
#include <optional>
#include <string>

namespace sim {

// Ways to misbehave, so that clients can be tested against them.
struct FaultKnobs
{
    int delayMs = 0; // answer late
    bool byteByByte = false; // one byte per send, with a pause between bytes
    bool closeMidFrame = false; // send half the response, then close the connection
    int exceptionCode = 0; // answer every request with this exception (1-255)
};

class ModbusServer
{
public:
    ModbusServer(EventLog &log, SensorDevice &device, const FaultKnobs &knobs);
    ~ModbusServer();
    ModbusServer(const ModbusServer &) = delete;
    ModbusServer &operator=(const ModbusServer &) = delete;

    bool listen(const std::string &address, std::string *error);

    // Serves clients until a signal asks for a reboot or for power off.
    Request serve();

    // Closes every connection and the listening socket, as a device that goes down.
    void close();

private:
    struct Client
    {
        int fd;
        std::string peer;
        std::chrono::steady_clock::time_point lastActivity;
    };

    void acceptClient();
    // Answers one request; the reason when the connection is to be closed.
    std::optional<std::string> serveRequest(Client &client);
    std::optional<std::string> respond(Client &client, const Bytes &frame, bool lengthAgrees);
    // Sends the response as the fault knobs say; false when the device went down meanwhile.
    bool send(const Client &client, const Bytes &frame);
    void drop(std::size_t at, const std::string &why);

    EventLog &log;
    SensorDevice &device;
    FaultKnobs knobs;
    modbus_t *context = nullptr;
    int listenFd = -1;
    std::vector<Client> clients;
};

} // namespace sim
