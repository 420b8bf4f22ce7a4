// The device's Modbus TCP server on port 502: accepts clients and serves each on a
// thread of its own, frames their requests with libmodbus, lets the SensorDevice answer
// them, and misbehaves on request.
#pragma once

#include "bytes.h"
#include "eventlog.h"
#include "sensordevice.h"
#include "signalwatch.h"

#include <modbus/modbus.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sim {

// Ways to misbehave, so that clients can be tested against them.
struct FaultKnobs
{
    int delayMs = 0; // answer late
    bool byteByByte = false; // one byte per send, with a pause between bytes
    bool closeMidFrame = false; // send half the response, then close the connection
    int exceptionCode = 0; // answer every request with this exception (1-255)
    bool ignoreWrites = false; // answer writes as stored, but keep the old pending parameters
};

// How a request that libmodbus framed by its function code agrees with its MBAP header.
struct RequestCheck
{
    std::optional<std::string> problem; // why the connection is to be closed
    std::size_t missing = 0; // bytes the length field announces beyond the framed ones
    bool lengthAgrees = true; // the length field is the one the function code implies
};
RequestCheck checkRequest(const Bytes &frame);

// The device's response frame to one whole request (MBAP header and PDU, at least one
// byte of PDU) and its log line, without a socket.
struct Reply
{
    Bytes frame;
    std::string summary; // "transaction T unit U function F ...: what was done"
};
Reply replyTo(SensorDevice &device, const FaultKnobs &knobs, const Bytes &request, bool lengthAgrees);

class ModbusServer
{
public:
    ModbusServer(EventLog &log, SensorDevice &device, const FaultKnobs &knobs);
    ~ModbusServer();
    ModbusServer(const ModbusServer &) = delete;
    ModbusServer &operator=(const ModbusServer &) = delete;

    bool listen(const std::string &address, std::string *error);

    // Serves clients until a signal asks for a reboot or for power off; every client
    // connection has ended when it returns.
    Request serve();

    // Closes every connection and the listening socket, as a device that goes down.
    void close();

private:
    using Clock = std::chrono::steady_clock;

    // One connection, served by its own thread. The accepting thread owns the object
    // and closes the socket after the thread has ended.
    struct Client
    {
        int fd = -1;
        std::string peer;
        std::atomic<Clock::rep> lastActivity {0}; // the connection or its last request
        std::atomic<bool> finished {false};
        std::atomic<bool> stopping {false};
        std::mutex stopMutex;
        std::string stopReason; // set by the accepting thread before it ends the connection
        std::thread thread;
    };

    void acceptClient();
    void serveClient(Client &client);
    std::string serveUntilEnd(Client &client, modbus_t *context);
    // Answers one request; the reason when the connection is to be closed.
    std::optional<std::string> serveRequest(Client &client, modbus_t *context);
    std::optional<std::string> respond(Client &client, const Bytes &frame, bool lengthAgrees);
    // Sends the response as the fault knobs say; false when the device went down meanwhile.
    bool send(const Client &client, const Bytes &frame);
    // Asks a client's thread to end its connection, giving why.
    static void stop(Client &client, const std::string &why);
    // Joins the threads of ended connections and closes their sockets.
    void reapFinished();
    void endAll(const std::string &why);

    EventLog &log;
    SensorDevice &device;
    std::mutex deviceMutex; // client threads answer one at a time
    FaultKnobs knobs;
    std::string address;
    modbus_t *context = nullptr; // the listening socket's
    int listenFd = -1;
    std::vector<std::unique_ptr<Client>> clients;
};

} // namespace sim
