#include "modbusserver.h"
#include "bytes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace sim {

namespace {
using Clock = std::chrono::steady_clock;

constexpr int modbusPort = 502;
// Each client has a thread; past this many connections, a new client takes the place
// of the one that has been idle longest (see acceptClient).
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

Clock::rep ticksNow()
{
    return Clock::now().time_since_epoch().count();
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

// libmodbus frames a request by its function code; the MBAP header must agree.
RequestCheck checkRequest(const Bytes &frame)
{
    RequestCheck check;
    if (frame.size() <= mbapSize) {
        check.problem = "malformed frame: no function code";
        return check;
    }
    const std::uint16_t protocol = wordAt(frame, 2);
    const std::size_t lengthField = wordAt(frame, 4);
    const std::size_t framedLength = frame.size() - lengthFieldBase;
    if (protocol != 0)
        check.problem = "malformed frame: protocol identifier " + std::to_string(protocol);
    else if (lengthField < framedLength || lengthField > maxLengthField)
        check.problem = "malformed frame: length field " + std::to_string(lengthField);
    else {
        // Functions that libmodbus does not know carry data it does not read.
        check.missing = lengthField - framedLength;
        check.lengthAgrees = check.missing == 0;
    }
    return check;
}

Reply replyTo(SensorDevice &device, const FaultKnobs &knobs, const Bytes &request, bool lengthAgrees)
{
    const Bytes pdu(request.begin() + mbapSize, request.end());
    const std::uint8_t function = pdu.at(0);
    Answer answer;
    if (knobs.exceptionCode != 0) {
        answer = SensorDevice::exception(function, static_cast<std::uint8_t>(knobs.exceptionCode), "forced");
        answer.summary = "function " + std::to_string(function) + ": " + answer.summary;
    } else
        answer = device.answer(pdu, lengthAgrees, knobs.ignoreWrites ? Writes::Ignore : Writes::Store);

    Reply reply;
    appendWord(reply.frame, wordAt(request, 0)); // transaction identifier, echoed
    appendWord(reply.frame, 0); // protocol identifier: Modbus
    appendWord(reply.frame, static_cast<std::uint16_t>(answer.pdu.size() + 1));
    reply.frame.push_back(request.at(6)); // unit identifier, echoed
    reply.frame.insert(reply.frame.end(), answer.pdu.begin(), answer.pdu.end());
    reply.summary = "transaction " + std::to_string(wordAt(request, 0)) + " unit " + std::to_string(request.at(6)) +
            " " + answer.summary;
    return reply;
}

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
    listenFd = modbus_tcp_listen(context, static_cast<int>(maxClients));
    if (listenFd < 0) {
        *error = "cannot listen on " + address + ":" + std::to_string(modbusPort) + ": " + modbus_strerror(errno);
        close();
        return false;
    }
    this->address = address;
    return true;
}

void ModbusServer::close()
{
    endAll("device going down");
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
        std::array<pollfd, 2> watched {{{SignalWatch::fd(), POLLIN, 0}, {listenFd, POLLIN, 0}}};
        if (poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) {
            log.line(std::string("poll failed: ") + std::strerror(errno) + "; powering off");
            endAll("device going down");
            return Request::PowerOff;
        }
        if ((watched[1].revents & POLLIN) != 0 && !SignalWatch::pending())
            acceptClient();
    }
    // No client may still be answering while the device reboots.
    endAll("device going down");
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
    reapFinished();
    // A client that holds a connection without asking must not lock the others out: a
    // technician's program opens a new connection for every read and write, while an
    // old idle one most likely belongs to a client that is gone or that hoards them.
    // So the newcomer takes the place of the client idle longest, instead of being
    // refused until the idle limit frees a place.
    Client *longestIdle = nullptr;
    std::size_t serving = 0;
    for (const auto &client : clients) {
        if (client->stopping || client->finished)
            continue;
        ++serving;
        if (longestIdle == nullptr || client->lastActivity < longestIdle->lastActivity)
            longestIdle = client.get();
    }
    if (serving >= maxClients && longestIdle != nullptr) {
        const auto idle = std::chrono::duration_cast<std::chrono::seconds>(
                Clock::duration(ticksNow() - longestIdle->lastActivity));
        stop(*longestIdle,
             "dropped for a new client: " + std::to_string(maxClients) + " clients already, this one idle longest (" +
                     std::to_string(idle.count()) + " s)");
    }
    // Byte-by-byte answers must leave as separate segments.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const timeval sendTimeout {0, static_cast<suseconds_t>(sendTimeoutMs) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
    auto client = std::make_unique<Client>();
    client->fd = fd;
    client->peer = peerText(fd);
    client->lastActivity = ticksNow();
    log.line("connection from " + client->peer);
    Client &started = *client;
    clients.push_back(std::move(client));
    started.thread = std::thread([this, &started] { serveClient(started); });
}

void ModbusServer::stop(Client &client, const std::string &why)
{
    {
        const std::lock_guard<std::mutex> lock(client.stopMutex);
        client.stopReason = why;
    }
    client.stopping = true;
    // Wakes the client's thread wherever it waits for the socket.
    ::shutdown(client.fd, SHUT_RDWR);
}

void ModbusServer::reapFinished()
{
    for (auto at = clients.begin(); at != clients.end();) {
        if ((*at)->finished) {
            (*at)->thread.join();
            ::close((*at)->fd);
            at = clients.erase(at);
        } else
            ++at;
    }
}

void ModbusServer::endAll(const std::string &why)
{
    for (const auto &client : clients) {
        if (!client->stopping)
            stop(*client, why);
    }
    for (const auto &client : clients) {
        client->thread.join();
        ::close(client->fd);
    }
    clients.clear();
}

void ModbusServer::serveClient(Client &client)
{
    std::string why = "libmodbus: out of memory";
    // A libmodbus context belongs to one thread.
    modbus_t *clientContext = modbus_new_tcp(address.c_str(), modbusPort);
    if (clientContext != nullptr) {
        modbus_set_indication_timeout(clientContext, 0, frameGapMs * 1000);
        modbus_set_byte_timeout(clientContext, 0, frameGapMs * 1000);
        modbus_set_socket(clientContext, client.fd);
        why = serveUntilEnd(client, clientContext);
        modbus_free(clientContext);
    }
    if (client.stopping) {
        const std::lock_guard<std::mutex> lock(client.stopMutex);
        why = client.stopReason;
    }
    log.line("connection from " + client.peer + " ended: " + why);
    // The client learns of the end now, not when the accepting thread closes the socket.
    ::shutdown(client.fd, SHUT_RDWR);
    client.finished = true;
}

std::string ModbusServer::serveUntilEnd(Client &client, modbus_t *clientContext)
{
    for (;;) {
        if (SignalWatch::pending())
            return "device going down";
        if (client.stopping)
            return std::string();
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                Clock::duration(client.lastActivity.load() - ticksNow()) + idleLimit);
        if (left.count() <= 0)
            return "idle for " + std::to_string(idleLimit.count()) + " s";
        std::array<pollfd, 2> watched {{{client.fd, POLLIN, 0}, {SignalWatch::fd(), POLLIN, 0}}};
        if (poll(watched.data(), watched.size(), static_cast<int>(left.count())) < 0 && errno != EINTR)
            return std::string("poll failed: ") + std::strerror(errno);
        if (watched[0].revents != 0 && !SignalWatch::pending() && !client.stopping) {
            if (auto why = serveRequest(client, clientContext))
                return *why;
        }
    }
}

std::optional<std::string> ModbusServer::serveRequest(Client &client, modbus_t *clientContext)
{
    Bytes frame(MODBUS_TCP_MAX_ADU_LENGTH);
    const int received = modbus_receive(clientContext, frame.data());
    if (received < 0)
        return receiveError(errno);
    frame.resize(static_cast<std::size_t>(received));
    const RequestCheck check = checkRequest(frame);
    if (check.problem)
        return check.problem;
    client.lastActivity = ticksNow();
    // Take the rest of the frame, so that the next request starts where it should.
    if (check.missing > 0 && !receiveMore(client.fd, frame, check.missing))
        return std::string("incomplete frame");
    return respond(client, frame, check.lengthAgrees);
}

std::optional<std::string> ModbusServer::respond(Client &client, const Bytes &frame, bool lengthAgrees)
{
    Reply reply;
    {
        const std::lock_guard<std::mutex> lock(deviceMutex);
        reply = replyTo(device, knobs, frame, lengthAgrees);
    }
    log.line("request from " + client.peer + " " + reply.summary);
    if (knobs.delayMs > 0 && SignalWatch::waitMs(knobs.delayMs))
        return std::nullopt; // going down: the connection closes with the reboot
    if (!send(client, reply.frame))
        return std::string(SignalWatch::pending() ? "device going down mid-response" : "send failed");
    if (knobs.closeMidFrame)
        return "after " + std::to_string(reply.frame.size() / 2) + " of " + std::to_string(reply.frame.size()) +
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
