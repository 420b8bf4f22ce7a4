#ifndef MODBUSFRAME_H
#define MODBUSFRAME_H

#include "modbustcp.h"

#include <QByteArray>
#include <QString>

// Modbus TCP frames without a socket: the request as this client sends it, and the
// strict check of a device's reply against that request. Modbustcp uses both; tests and
// the fuzzing harness call them directly.

namespace ModbusFunction {
constexpr quint8 readHoldingRegisters = 3;
constexpr quint8 writeMultipleRegisters = 16;
constexpr quint8 exceptionFlag = 0x80;
} // namespace ModbusFunction

// The largest Modbus TCP frame: 7 bytes of MBAP header and a PDU of at most 253 bytes.
constexpr int modbusMaxFrameSize = 260;

struct ModbusRequest
{
    quint16 transactionId = 0;
    quint16 protocolId = 0;
    quint8 unitId = 0;
    quint8 functionCode = ModbusFunction::readHoldingRegisters; // 3 or 16
    quint16 startAddress = 0;
    quint16 quantity = 0;
    QByteArray values; // function 16: the register bytes, sent exactly as given
};

// The request frame: MBAP header (transaction, protocol, length, unit), function code,
// start address and quantity; for function 16 also the byte count (the low 8 bits of
// the number of value bytes) and the values. Fields of two bytes are big-endian.
QByteArray encodeModbusRequest(const ModbusRequest &request);

// What checkModbusReply found.
struct ModbusReplyCheck
{
    // NoFailure only for a reply that answers the request in every field. NoReply while
    // the bytes are still a beginning of such a reply (bytesMissing > 0).
    Modbustcp::Failure failure = Modbustcp::NoReply;
    // How many more bytes the reply needs: 0 once it can be judged, that is when it is
    // complete or already cannot become an acceptable reply.
    int bytesMissing = 0;
    // An ExceptionReply's code, 0 otherwise.
    quint8 exceptionCode = 0;
    // The reply's PDU after its function code: for a read the byte count and the
    // register bytes, for a write the echoed address and quantity, for an exception
    // its code. Empty unless failure is NoFailure or ExceptionReply.
    QByteArray data;
    // What was wrong, for the log (English); empty after a success.
    QString detail;
};

// Checks everything received so far in answer to `request` (at most modbusMaxFrameSize
// bytes are ever needed) and decides whether it is the reply to that request. Pure: any
// byte sequence of any length is safe to pass, and the result depends only on the
// arguments.
//
// A reply is accepted (NoFailure) only when all of these hold:
// - protocol identifier equal to the request's and a length field from 2 to 254, else
//   NotModbusReply; nothing may follow the frame the length field delimits, else
//   NotModbusReply as well;
// - transaction identifier, unit identifier and function code equal to the request's,
//   and the length field the one such a reply has (read: 3 + 2 * quantity, write: 6),
//   else WrongReply;
// - read: byte count 2 * quantity, followed by exactly that many bytes; write: the
//   echoed start address and quantity equal to the request's; else WrongReply.
// The request's function code with bit 7 set, a length field of 3 and one code byte
// make an ExceptionReply. Fewer bytes than the frame needs give NoReply with
// bytesMissing > 0, unless what is there already fails one of the checks above.
// A request with another function code than 3 or 16 accepts no reply (WrongReply).
ModbusReplyCheck checkModbusReply(const ModbusRequest &request, const QByteArray &received);

#endif // MODBUSFRAME_H
