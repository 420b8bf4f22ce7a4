#include "modbustcp.h"
#include "tcpclient.h"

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

constexpr quint8 readHoldingRegisters = 3;
constexpr quint8 writeMultipleRegisters = 16;
constexpr quint8 exceptionFlag = 0x80;

// MBAP header (transaction, protocol, length, unit) and the function code.
constexpr int functionCodeOffset = 7;
constexpr int responseDataOffset = 8;
// Unit identifier and function code, counted in the MBAP length with the data.
constexpr int lengthFieldExtra = 2;
// The largest Modbus TCP frame: 7 bytes of MBAP header and a PDU of at most 253.
constexpr int maxFrameSize = 260;

void appendBigEndian(QByteArray *bytes, quint16 value)
{
    bytes->append(static_cast<char>(value >> 8));
    bytes->append(static_cast<char>(value & 0xFF));
}

QByteArray registerRange(quint16 startAddress, quint16 quantity)
{
    QByteArray data;
    appendBigEndian(&data, startAddress);
    appendBigEndian(&data, quantity);
    return data;
}
} // namespace

Modbustcp::Modbustcp(QObject *parent)
    : QObject(parent)
    , tcpClient(new Tcpclient(false, nullptr, nullptr))
{
    if (parent)
        connect(this, SIGNAL(sigMessageToUpperLayer(int, QString)), parent, SLOT(messageFromLowerLayer(int, QString)));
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

bool Modbustcp::readRegisters(quint16 startAddress, quint16 quantity, QByteArray *destination)
{
    if (!sendFrame(readHoldingRegisters, registerRange(startAddress, quantity))) {
        failure = NotConnected;
        return false;
    }
    QByteArray unwanted;
    return receiveResponse(destination ? destination : &unwanted);
}

bool Modbustcp::writeRegisters(quint16 startAddress, quint16 quantity, const QByteArray &values)
{
    QByteArray data = registerRange(startAddress, quantity);
    data.append(static_cast<char>(values.size() & 0xFF));
    data.append(values);
    if (!sendFrame(writeMultipleRegisters, data)) {
        failure = NotConnected;
        return false;
    }
    QByteArray echo;
    return receiveResponse(&echo);
}

void Modbustcp::close()
{
    qDebug() << "[MODBUSTCP] Close";
    tcpClient->close();
}

bool Modbustcp::sendFrame(quint8 functionCode, const QByteArray &data)
{
    QByteArray frame;
    appendBigEndian(&frame, transactionId);
    appendBigEndian(&frame, protocolId);
    appendBigEndian(&frame, static_cast<quint16>(lengthFieldExtra + data.size()));
    frame.append(static_cast<char>(unitId));
    frame.append(static_cast<char>(functionCode));
    frame.append(data);
    // Every request uses up its identifier, also one that never left.
    ++transactionId;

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

bool Modbustcp::receiveFrame(quint8 *functionCode, QByteArray *data)
{
    std::array<char, maxFrameSize> buffer {};
    const qint64 count = tcpClient->read(buffer.data(), buffer.size(), responseTimeoutMs);
    // Nothing usable without at least one byte after the function code.
    if (count <= responseDataOffset)
        return false;
    *functionCode = static_cast<quint8>(buffer[functionCodeOffset]);
    data->append(buffer.data() + responseDataOffset, static_cast<int>(count - responseDataOffset));
    return true;
}

bool Modbustcp::receiveResponse(QByteArray *data)
{
    quint8 functionCode = 0;
    const bool received = receiveFrame(&functionCode, data);
    failure = !received ? NoReply : (functionCode & exceptionFlag) ? ExceptionReply : NoFailure;
    exceptionCode = failure == ExceptionReply && !data->isEmpty() ? static_cast<quint8>(data->back()) : 0;
    if (failure != NoFailure) {
        qDebug() << "[MODBUSTCP] Read:" << false << "Error:" << static_cast<int>(functionCode);
        emit sigMessageToUpperLayer(0, tr("ModBus Error occurred "));
        return false;
    }
    qDebug() << "[MODBUSTCP] Read OK";
    return true;
}

QString Modbustcp::lastFailureText() const
{
    switch (failure) {
    case NoFailure:
        break;
    case NotConnected:
        return tr("No connection to the device");
    case NoReply:
        return tr("The device did not answer");
    case NotModbusReply:
        return tr("The device's answer was not a Modbus reply");
    case WrongReply:
        return tr("The device's answer did not belong to the request");
    case ExceptionReply:
        return tr("The device refused the request (Modbus exception %1)").arg(exceptionCode);
    }
    return QString();
}
