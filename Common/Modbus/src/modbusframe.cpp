#include "modbusframe.h"

namespace {
// MBAP header (transaction identifier, protocol identifier, length, unit identifier),
// then the PDU: function code and data.
constexpr int protocolOffset = 2;
constexpr int lengthOffset = 4;
constexpr int unitOffset = 6;
constexpr int functionOffset = 7;
constexpr int dataOffset = 8;
// The length field counts the bytes from the unit identifier on.
constexpr int bytesBeforeUnit = 6;
// Unit identifier and function code at the least; a whole frame at the most.
constexpr int minLengthField = 2;
constexpr int maxLengthField = modbusMaxFrameSize - bytesBeforeUnit;
// Unit identifier, function code and exception code.
constexpr int exceptionLengthField = 3;
// Unit identifier, function code, echoed start address and quantity.
constexpr int writeReplyLengthField = 6;
// Unit identifier, function code and byte count, before a read's register bytes.
constexpr int readReplyOverhead = 3;

void appendWord(QByteArray *bytes, quint16 value)
{
    bytes->append(static_cast<char>(value >> 8));
    bytes->append(static_cast<char>(value & 0xFF));
}

// The caller has checked that the bytes are there.
quint8 byteAt(const QByteArray &bytes, int at)
{
    return static_cast<quint8>(bytes.at(at));
}

quint16 wordAt(const QByteArray &bytes, int at)
{
    return static_cast<quint16>(byteAt(bytes, at) << 8 | byteAt(bytes, at + 1));
}

bool isSupported(quint8 functionCode)
{
    return functionCode == ModbusFunction::readHoldingRegisters ||
            functionCode == ModbusFunction::writeMultipleRegisters;
}

ModbusReplyCheck refused(Modbustcp::Failure failure, const QString &detail)
{
    ModbusReplyCheck check;
    check.failure = failure;
    check.detail = detail;
    return check;
}

ModbusReplyCheck incomplete(int size, int needed)
{
    ModbusReplyCheck check;
    check.failure = Modbustcp::NoReply;
    check.bytesMissing = needed - size;
    check.detail = QStringLiteral("%1 bytes received, the frame needs %2").arg(size).arg(needed);
    return check;
}

// The length field of a reply to request whose function code is the one given.
int expectedLengthField(const ModbusRequest &request, quint8 functionCode)
{
    if (functionCode != request.functionCode)
        return exceptionLengthField;
    if (request.functionCode == ModbusFunction::readHoldingRegisters)
        return readReplyOverhead + 2 * request.quantity;
    return writeReplyLengthField;
}

// The reply's header and function code so far, as far as they have arrived.
ModbusReplyCheck checkHeader(const ModbusRequest &request, const QByteArray &received)
{
    const int size = received.size();
    if (size >= lengthOffset && wordAt(received, protocolOffset) != request.protocolId)
        return refused(Modbustcp::NotModbusReply,
                       QStringLiteral("protocol identifier %1, not %2")
                               .arg(wordAt(received, protocolOffset))
                               .arg(request.protocolId));
    if (size < bytesBeforeUnit)
        return incomplete(size, dataOffset + 1);
    const int lengthField = wordAt(received, lengthOffset);
    if (lengthField < minLengthField || lengthField > maxLengthField)
        return refused(Modbustcp::NotModbusReply,
                       QStringLiteral("length field %1, not from %2 to %3")
                               .arg(lengthField)
                               .arg(minLengthField)
                               .arg(maxLengthField));
    if (wordAt(received, 0) != request.transactionId)
        return refused(Modbustcp::WrongReply,
                       QStringLiteral("transaction identifier %1, the request's is %2")
                               .arg(wordAt(received, 0))
                               .arg(request.transactionId));
    if (size > unitOffset && byteAt(received, unitOffset) != request.unitId)
        return refused(Modbustcp::WrongReply,
                       QStringLiteral("unit identifier %1, the request's is %2")
                               .arg(byteAt(received, unitOffset))
                               .arg(request.unitId));
    if (size > functionOffset) {
        const quint8 functionCode = byteAt(received, functionOffset);
        if (functionCode != request.functionCode &&
            functionCode != (request.functionCode | ModbusFunction::exceptionFlag))
            return refused(Modbustcp::WrongReply,
                           QStringLiteral("function code %1, the request's is %2")
                                   .arg(functionCode)
                                   .arg(request.functionCode));
        const int expected = expectedLengthField(request, functionCode);
        if (lengthField != expected)
            return refused(
                    Modbustcp::WrongReply,
                    QStringLiteral("length field %1, a reply to this request has %2").arg(lengthField).arg(expected));
    }
    const int frameSize = bytesBeforeUnit + lengthField;
    if (size < frameSize)
        return incomplete(size, frameSize);
    if (size > frameSize)
        return refused(Modbustcp::NotModbusReply,
                       QStringLiteral("%1 bytes after the end of the frame").arg(size - frameSize));
    ModbusReplyCheck complete;
    complete.failure = Modbustcp::NoFailure;
    return complete;
}
} // namespace

QByteArray encodeModbusRequest(const ModbusRequest &request)
{
    QByteArray pdu;
    pdu.append(static_cast<char>(request.functionCode));
    appendWord(&pdu, request.startAddress);
    appendWord(&pdu, request.quantity);
    if (request.functionCode == ModbusFunction::writeMultipleRegisters) {
        pdu.append(static_cast<char>(request.values.size() & 0xFF));
        pdu.append(request.values);
    }
    QByteArray frame;
    appendWord(&frame, request.transactionId);
    appendWord(&frame, request.protocolId);
    // The unit identifier and the PDU.
    appendWord(&frame, static_cast<quint16>(1 + pdu.size()));
    frame.append(static_cast<char>(request.unitId));
    frame.append(pdu);
    return frame;
}

ModbusReplyCheck checkModbusReply(const ModbusRequest &request, const QByteArray &received)
{
    if (!isSupported(request.functionCode))
        return refused(Modbustcp::WrongReply,
                       QStringLiteral("no reply is accepted for function %1").arg(request.functionCode));
    ModbusReplyCheck check = checkHeader(request, received);
    if (check.failure != Modbustcp::NoFailure)
        return check;

    // The header agrees with the request and the frame is complete: it has at least the
    // function code and, as its length field says, the data that reply carries.
    const quint8 functionCode = byteAt(received, functionOffset);
    const QByteArray data = received.mid(dataOffset);
    if (functionCode != request.functionCode) {
        check.failure = Modbustcp::ExceptionReply;
        check.exceptionCode = byteAt(data, 0);
        check.detail = QStringLiteral("exception %1").arg(check.exceptionCode);
    } else if (functionCode == ModbusFunction::readHoldingRegisters) {
        const int byteCount = byteAt(data, 0);
        if (byteCount != 2 * request.quantity)
            return refused(Modbustcp::WrongReply,
                           QStringLiteral("byte count %1 for %2 registers").arg(byteCount).arg(request.quantity));
    } else if (wordAt(data, 0) != request.startAddress || wordAt(data, 2) != request.quantity)
        return refused(Modbustcp::WrongReply,
                       QStringLiteral("echo of address %1 quantity %2, the request's are %3 "
                                      "and %4")
                               .arg(wordAt(data, 0))
                               .arg(wordAt(data, 2))
                               .arg(request.startAddress)
                               .arg(request.quantity));
    check.data = data;
    return check;
}
