#include "modbusserver.h"
#include "bytes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

namespace sim {

namespace {
using Clock = std::chrono::steady_clock;

constexpr int modbusPort = 502;
constexpr std::size_t maxClients = 16;
// A client that neither asks nor closes would otherwise hold its connection for ever.
constexpr auto idleLimit = std::chrono::seconds(30);
// The longest pause inside one request frame before it counts as incomplete.
constexpr int frameGapMs = 500;
constexpr int byteByBytePauseMs = 10;
// A client that does not read its responses must not stall the device.
constexpr int sendTimeoutMs = 1000;

// MBAP header: transaction identifier, protocol identifier, length, unit identifier.
constexpr std::size_t mbapSize = 7;
// The length field counts the unit identifier and the PDU (at most 253 bytes).
constexpr std::size_t maxLengthField = 254;
constexpr std::size_t lengthFieldBase = 6;

std::string peerText(int fd)
{
    sockaddr_in peer {};
    socklen_t size = sizeof peer;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's address type
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &size) != 0)
        return "unknown peer";
    return addressText(ntohl(peer.sin_addr.s_addr)) + ":" + std::to_string(ntohs(peer.sin_port));
}

// Sends bytes [from, to) of frame.
bool sendAll(int fd, const Bytes &frame, std::size_t from, std::size_t to)
{
    while (from < to) {
        const ssize_t sent = ::send(fd, &frame.at(from), to - from, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        from += static_cast<std::size_t>(sent);
    }
    return true;
}

// Reads count more bytes of a frame, each within frameGapMs of the one before.
bool receiveMore(int fd, Bytes &frame, std::size_t count)
{
    Bytes buffer(count);
    while (count > 0) {
        pollfd watch {fd, POLLIN, 0};
        if (poll(&watch, 1, frameGapMs) <= 0)
            return false;
        const ssize_t got = ::recv(fd, buffer.data(), count, 0);
        if (got <= 0)
            return false;
        frame.insert(frame.end(), buffer.begin(), std::next(buffer.begin(), got));
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

std::string receiveError(int error)
{
    if (error == ECONNRESET)
        return "closed by the client";
    if (error == ETIMEDOUT)
        return "incomplete frame";
    if (error == EMBBADDATA)
        return "malformed frame: too long";
    return std::string("receive failed: ") + modbus_strerror(error);
}
} // namespace

ModbusServer::ModbusServer(EventLog &log, SensorDevice &device, const FaultKnobs &knobs)
    : log(log)
    , device(device)
    , knobs(knobs)
{ }

ModbusServer::~ModbusServer()
{
    close();
}

bool ModbusServer::listen(const std::string &address, std::string *error)
{
    close();
    context = modbus_new_tcp(address.c_str(), modbusPort);
    if (context == nullptr) {
        *error = std::string("libmodbus: ") + modbus_strerror(errno);
        return false;
    }
    modbus_set_indication_timeout(context, 0, frameGapMs * 1000);
    modbus_set_byte_timeout(context, 0, frameGapMs * 1000);
    listenFd = modbus_tcp_listen(context, static_cast<int>(maxClients));
    if (listenFd < 0) {
        *error = "cannot listen on " + address + ":" + std::to_string(modbusPort) + ": " + modbus_strerror(errno);
        close();
        return false;
    }
    return true;
}

void ModbusServer::close()
{
    while (!clients.empty())
        drop(clients.size() - 1, "device going down");
    if (listenFd >= 0)
        ::close(listenFd);
    listenFd = -1;
    if (context != nullptr)
        modbus_free(context);
    context = nullptr;
}

Request ModbusServer::serve()
{
    while (!SignalWatch::pending()) {
        std::vector<pollfd> watched {{SignalWatch::fd(), POLLIN, 0}, {listenFd, POLLIN, 0}};
        auto firstDeadline = Clock::time_point::max();
        for (const Client &client : clients) {
            watched.push_back({client.fd, POLLIN, 0});
            firstDeadline = std::min(firstDeadline, client.lastActivity + idleLimit);
        }
        int timeoutMs = -1;
        if (!clients.empty()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(firstDeadline - Clock::now()).count();
            timeoutMs = static_cast<int>(std::max<long long>(left, 0));
        }
        if (poll(watched.data(), watched.size(), timeoutMs) < 0 && errno != EINTR) {
            log.line(std::string("poll failed: ") + std::strerror(errno) + "; powering off");
            return Request::PowerOff;
        }
        // From the back, so that dropping a client leaves the indexes before it valid.
        for (std::size_t at = clients.size(); at-- > 0 && !SignalWatch::pending();) {
            const short events = watched.at(at + 2).revents;
            if (events != 0) {
                if (const auto why = serveRequest(clients.at(at)))
                    drop(at, *why);
            } else if (Clock::now() >= clients.at(at).lastActivity + idleLimit)
                drop(at, "idle for " + std::to_string(idleLimit.count()) + " s");
        }
        if ((watched.at(1).revents & POLLIN) != 0 && !SignalWatch::pending())
            acceptClient();
    }
    return SignalWatch::take();
}

void ModbusServer::acceptClient()
{
    int listening = listenFd;
    const int fd = modbus_tcp_accept(context, &listening);
    if (fd < 0) {
        log.line(std::string("accept failed: ") + modbus_strerror(errno));
        return;
    }
    const std::string peer = peerText(fd);
    if (clients.size() >= maxClients) {
        log.line("connection from " + peer + " refused: " + std::to_string(maxClients) + " clients already");
        ::close(fd);
        return;
    }
    // Byte-by-byte answers must leave as separate segments.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const timeval sendTimeout {0, static_cast<suseconds_t>(sendTimeoutMs) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
    clients.push_back({fd, peer, Clock::now()});
    log.line("connection from " + peer);
}

void ModbusServer::drop(std::size_t at, const std::string &why)
{
    log.line("connection from " + clients.at(at).peer + " ended: " + why);
    ::close(clients.at(at).fd);
    clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(at));
}

std::optional<std::string> ModbusServer::serveRequest(Client &client)
{
    Bytes frame(MODBUS_TCP_MAX_ADU_LENGTH);
    modbus_set_socket(context, client.fd);
    const int received = modbus_receive(context, frame.data());
    if (received < 0)
        return receiveError(errno);
    if (static_cast<std::size_t>(received) <= mbapSize)
        return std::string("malformed frame: no function code");
    client.lastActivity = Clock::now();

    // libmodbus frames a request by its function code; the MBAP header must agree.
    frame.resize(static_cast<std::size_t>(received));
    const std::uint16_t protocol = wordAt(frame, 2);
    const std::size_t lengthField = wordAt(frame, 4);
    const std::size_t framedLength = frame.size() - lengthFieldBase;
    if (protocol != 0)
        return "malformed frame: protocol identifier " + std::to_string(protocol);
    if (lengthField < framedLength || lengthField > maxLengthField)
        return "malformed frame: length field " + std::to_string(lengthField);
    // Functions that libmodbus does not know carry data it does not read: take the
    // rest of the frame, so that the next request starts where it should.
    if (lengthField > framedLength && !receiveMore(client.fd, frame, lengthField - framedLength))
        return std::string("incomplete frame");
    return respond(client, frame, lengthField == framedLength);
}

std::optional<std::string> ModbusServer::respond(Client &client, const Bytes &frame, bool lengthAgrees)
{
    const Bytes pdu(frame.begin() + mbapSize, frame.end());
    const std::uint8_t function = pdu.at(0);
    Answer answer;
    if (knobs.exceptionCode != 0) {
        answer = SensorDevice::exception(function, static_cast<std::uint8_t>(knobs.exceptionCode), "forced");
        answer.summary = "function " + std::to_string(function) + ": " + answer.summary;
    } else
        answer = device.answer(pdu, lengthAgrees);

    Bytes response;
    appendWord(response, wordAt(frame, 0)); // transaction identifier, echoed
    appendWord(response, 0); // protocol identifier: Modbus
    appendWord(response, static_cast<std::uint16_t>(answer.pdu.size() + 1));
    response.push_back(frame.at(6)); // unit identifier, echoed
    response.insert(response.end(), answer.pdu.begin(), answer.pdu.end());

    log.line("request from " + client.peer + " transaction " + std::to_string(wordAt(frame, 0)) + " unit " +
             std::to_string(frame.at(6)) + " " + answer.summary);
    if (knobs.delayMs > 0 && SignalWatch::waitMs(knobs.delayMs))
        return std::nullopt; // going down: the connection closes with the reboot
    if (!send(client, response))
        return std::string(SignalWatch::pending() ? "device going down mid-response" : "send failed");
    if (knobs.closeMidFrame)
        return "after " + std::to_string(response.size() / 2) + " of " + std::to_string(response.size()) +
                " response bytes (--close-mid-frame)";
    return std::nullopt;
}

bool ModbusServer::send(const Client &client, const Bytes &frame)
{
    const std::size_t size = knobs.closeMidFrame ? frame.size() / 2 : frame.size();
    if (!knobs.byteByByte)
        return sendAll(client.fd, frame, 0, size);
    for (std::size_t at = 0; at < size; ++at) {
        if (!sendAll(client.fd, frame, at, at + 1))
            return false;
        if (at + 1 < size && SignalWatch::waitMs(byteByBytePauseMs))
            return false;
    }
    return true;
}

} // namespace sim
