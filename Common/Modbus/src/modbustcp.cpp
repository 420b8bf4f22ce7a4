#include "modbustcp.h"

#include "messages.h"
#include "modbusframe.h"
#include "tcpclient.h"

#include <QDeadlineTimer>
#include <QDebug>

#include <array>

namespace {
// The short open serves the read of a device that just announced itself on the local
// segment, in one attempt, while the window waits. A wait of 0 ms would count every
// connection that the system has not completed inside the connect call as failed.
// Two seconds cover address resolution of a freshly added local address plus one
// lost SYN (retransmitted after the standard initial 1 s), yet an unreachable device
// freezes the window only briefly.
constexpr int shortOpenTimeoutMs = 2000;
constexpr int responseTimeoutMs = 5000;
} // namespace

Modbustcp::Modbustcp(QObject *parent)
    : QObject(parent)
    , tcpClient(new Tcpclient(nullptr, nullptr))
{
    forwardMessagesTo(this, parent);
}

Modbustcp::~Modbustcp()
{
    delete tcpClient;
}

bool Modbustcp::open(const QString &address, quint8 protocolId, quint8 unitId, int timeout)
{
    transactionId = 0;
    this->protocolId = protocolId;
    this->unitId = unitId;
    const bool opened = tcpClient->open(address, port, timeout);
    failure = opened ? NoFailure : NotConnected;
    exceptionCode = 0;
    qDebug() << "[MODBUSTCP] Open (" << timeout << ")" << address << ":" << opened;
    return opened;
}

bool Modbustcp::open(const QString &address, quint8 protocolId, quint8 unitId)
{
    return open(address, protocolId, unitId, shortOpenTimeoutMs);
}

bool Modbustcp::openRefused() const
{
    return tcpClient->lastError() == QAbstractSocket::ConnectionRefusedError;
}

bool Modbustcp::readRegisters(quint16 startAddress, quint16 quantity, QByteArray *destination)
{
    QByteArray unwanted;
    return exchange(ModbusFunction::readHoldingRegisters, startAddress, quantity, QByteArray(),
                    destination ? destination : &unwanted);
}

bool Modbustcp::writeRegisters(quint16 startAddress, quint16 quantity, const QByteArray &values)
{
    QByteArray echo;
    return exchange(ModbusFunction::writeMultipleRegisters, startAddress, quantity, values, &echo);
}

void Modbustcp::close()
{
    qDebug() << "[MODBUSTCP] Close";
    tcpClient->close();
}

bool Modbustcp::exchange(quint8 functionCode, quint16 startAddress, quint16 quantity, const QByteArray &values,
                         QByteArray *data)
{
    ModbusRequest request;
    request.transactionId = transactionId;
    request.protocolId = protocolId;
    request.unitId = unitId;
    request.functionCode = functionCode;
    request.startAddress = startAddress;
    request.quantity = quantity;
    request.values = values;
    // Every request uses up its identifier, also one that never left.
    ++transactionId;
    exceptionCode = 0;
    if (!sendFrame(encodeModbusRequest(request))) {
        failure = NotConnected;
        return false;
    }
    const ModbusReplyCheck reply = receiveReply(request);
    failure = reply.failure;
    exceptionCode = reply.exceptionCode;
    // An exception's code goes to the caller as the device sent it.
    if (failure == NoFailure || failure == ExceptionReply)
        data->append(reply.data);
    if (failure != NoFailure) {
        const int functionCodeReceived = failure == ExceptionReply ? functionCode | ModbusFunction::exceptionFlag : 0;
        qDebug() << "[MODBUSTCP] Read:" << false << "Error:" << functionCodeReceived;
        qDebug() << "[MODBUSTCP] Reply:" << failure << reply.detail;
        emit sigMessageToUpperLayer(MessageError, tr("ModBus Error occurred "));
        return false;
    }
    qDebug() << "[MODBUSTCP] Read OK";
    return true;
}

bool Modbustcp::sendFrame(const QByteArray &frame)
{
    qint64 sent = 0;
    while (sent < frame.size()) {
        const qint64 accepted = tcpClient->send(frame.mid(static_cast<int>(sent)));
        // A send that accepts nothing would never finish the frame.
        if (accepted <= 0)
            return false;
        sent += accepted;
    }
    return true;
}

// A reply may arrive in pieces: read on until it is complete or cannot become
// acceptable any more, within the response limit. At most one frame is ever read.
ModbusReplyCheck Modbustcp::receiveReply(const ModbusRequest &request)
{
    QByteArray received;
    ModbusReplyCheck check = checkModbusReply(request, received);
    const QDeadlineTimer deadline(responseTimeoutMs);
    std::array<char, modbusMaxFrameSize> buffer {};
    while (check.bytesMissing > 0 && !deadline.hasExpired()) {
        // Room for bytes beyond the frame, so that a reply longer than its frame shows.
        const qint64 count = tcpClient->read(buffer.data(), modbusMaxFrameSize - received.size(),
                                             static_cast<int>(deadline.remainingTime()));
        if (count <= 0)
            break;
        received.append(buffer.data(), static_cast<int>(count));
        check = checkModbusReply(request, received);
    }
    if (check.bytesMissing > 0 && !tcpClient->isConnected())
        check.failure = ConnectionClosed;
    return check;
}

QString Modbustcp::lastFailureText() const
{
    switch (failure) {
    case NoFailure:
        break;
    case NotConnected:
        return tr("No connection to the device");
    case NoReply:
        return tr("The device did not answer within %1 seconds").arg(responseTimeoutMs / 1000);
    case ConnectionClosed:
        return tr("The device closed the connection before its reply was complete");
    case NotModbusReply:
        return tr("The device's answer was not a Modbus reply");
    case WrongReply:
        return tr("The device's answer did not belong to the request");
    case ExceptionReply:
        return exceptionText();
    }
    return QString();
}

// The meanings of the exception codes of the Modbus application protocol that a device
// of ours can send, so that the technician need not look them up. The device keeps only
// its IP parameters in registers, so an unavailable address means those.
QString Modbustcp::exceptionText() const
{
    switch (exceptionCode) {
    case 0x01:
        return tr("The device refused the request: illegal function (01), it does not support this request.");
    case 0x02:
        return tr("The device refused the request: illegal data address (02), it has no IP parameters at "
                  "this register address.");
    case 0x03:
        return tr("The device refused the request: illegal data value (03), it does not accept these values.");
    case 0x04:
        return tr("The device refused the request: device failure (04), it could not carry it out.");
    case 0x06:
        return tr("The device refused the request: device busy (06), try again in a moment.");
    default:
        return tr("The device refused the request: Modbus exception %1.").arg(exceptionCode, 2, 10, QLatin1Char('0'));
    }
}
