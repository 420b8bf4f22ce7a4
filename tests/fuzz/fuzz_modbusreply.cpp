// A device's answer as the Modbus client judges it against its request. The
// input's first eight bytes make the request: transaction identifier (2),
// unit (1), function (bit 0 of one byte: 0 read, 1 write), start address (2)
// and quantity (2); the rest is what arrived.
// Properties: a reply is accepted only when its transaction identifier,
// protocol identifier (0), length field, unit and function code are the
// request's and, for a read, the byte count is twice the quantity with that
// many bytes present (a write: the echoed address and quantity); an exception
// only as the request's function with bit 7 and one code byte; the bytes still
// missing never lead past the largest frame.
#include "fuzzcheck.h"
#include "fuzzqt.h"
#include "modbusframe.h"

namespace {

quint16 wordAt(const QByteArray &bytes, int at)
{
    return static_cast<quint16>((static_cast<quint8>(bytes.at(at)) << 8U) | static_cast<quint8>(bytes.at(at + 1)));
}

quint8 byteAt(const QByteArray &bytes, int at)
{
    return static_cast<quint8>(bytes.at(at));
}

// MBAP header (transaction, protocol, length, unit), then the function code.
constexpr int headerSize = 7;
constexpr int lengthFieldBase = 6;

bool headerAnswers(const ModbusRequest &request, const QByteArray &reply, quint8 function)
{
    return reply.size() > headerSize && wordAt(reply, 0) == request.transactionId && wordAt(reply, 2) == 0 &&
            wordAt(reply, 4) == reply.size() - lengthFieldBase && byteAt(reply, 6) == request.unitId &&
            byteAt(reply, headerSize) == function;
}

bool answersRead(const ModbusRequest &request, const QByteArray &reply)
{
    const int byteCount = 2 * request.quantity;
    return headerAnswers(request, reply, ModbusFunction::readHoldingRegisters) &&
            reply.size() == headerSize + 2 + byteCount && byteAt(reply, headerSize + 1) == byteCount;
}

bool answersWrite(const ModbusRequest &request, const QByteArray &reply)
{
    return headerAnswers(request, reply, ModbusFunction::writeMultipleRegisters) && reply.size() == headerSize + 5 &&
            wordAt(reply, headerSize + 1) == request.startAddress && wordAt(reply, headerSize + 3) == request.quantity;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    constexpr int requestSize = 8;
    const QByteArray input = fuzzBytes(data, size);
    if (input.size() < requestSize)
        return 0;
    ModbusRequest request;
    request.transactionId = wordAt(input, 0);
    request.unitId = byteAt(input, 2);
    const bool write = (byteAt(input, 3) & 1U) != 0;
    request.functionCode = write ? ModbusFunction::writeMultipleRegisters : ModbusFunction::readHoldingRegisters;
    request.startAddress = wordAt(input, 4);
    request.quantity = wordAt(input, 6);
    if (write)
        request.values = QByteArray(2 * request.quantity, '\0');
    const QByteArray reply = input.mid(requestSize);

    const ModbusReplyCheck check = checkModbusReply(request, reply);
    // More bytes than a frame may arrive; only the wait for more is bounded.
    fuzzCheck(check.bytesMissing >= 0 &&
                      (check.bytesMissing == 0 || reply.size() + check.bytesMissing <= modbusMaxFrameSize),
              "the bytes still missing never lead past the largest frame");
    fuzzCheck(check.bytesMissing == 0 || check.failure == Modbustcp::NoReply,
              "only an unfinished reply waits for more");
    if (check.failure == Modbustcp::NoFailure) {
        fuzzCheck(write ? answersWrite(request, reply) : answersRead(request, reply),
                  "a reply is accepted only when it answers the request in every field");
        fuzzCheck(check.data == reply.mid(headerSize + 1), "an accepted reply's data follows its function code");
    }
    if (check.failure == Modbustcp::ExceptionReply) {
        fuzzCheck(headerAnswers(request, reply,
                                static_cast<quint8>(request.functionCode | ModbusFunction::exceptionFlag)) &&
                          reply.size() == headerSize + 2 && check.exceptionCode == byteAt(reply, headerSize + 1),
                  "an exception is the request's function with bit 7 and one code byte");
    }
    fuzzCheck(check.failure == Modbustcp::NoFailure || check.failure == Modbustcp::ExceptionReply ||
                      check.data.isEmpty(),
              "a refused reply hands on no data");
    return 0;
}
