#ifndef MODBUSTCP_H
#define MODBUSTCP_H

#include <QByteArray>
#include <QObject>

class Tcpclient;
struct ModbusRequest;
struct ModbusReplyCheck;

// Minimal Modbus TCP client: Read Holding Registers (3) and Write Multiple
// Registers (16), one request per call, over a blocking Tcpclient.
class Modbustcp : public QObject
{
    Q_OBJECT

public:
    static constexpr int port = 502;

    // Why the last open or request failed; NoFailure after a success.
    enum Failure {
        NoFailure,
        NotConnected, // no connection, or it broke before the request was sent
        NoReply, // nothing, or less than a whole frame, within the wait limit
        ConnectionClosed, // the device closed the connection before a whole reply arrived
        NotModbusReply, // bytes that are not a Modbus TCP reply
        WrongReply, // a Modbus reply, but not to the request sent
        ExceptionReply // the device refused the request (lastExceptionCode())
    };
    Q_ENUM(Failure)

    explicit Modbustcp(QObject *parent = nullptr);
    ~Modbustcp() override;

    bool open(const QString &address, quint8 protocolId, quint8 unitId, int timeout);
    bool open(const QString &address, quint8 protocolId, quint8 unitId);
    // True when the reply to this very request arrived and passed every check of
    // checkModbusReply (modbusframe.h); its data after the function code (byte count and
    // register bytes) is then appended to destination. After an exception reply the
    // destination gets the exception code; after any other failure it is left as it was.
    bool readRegisters(quint16 startAddress, quint16 quantity, QByteArray *destination);
    // True when the device's checked reply echoes start address and quantity.
    bool writeRegisters(quint16 startAddress, quint16 quantity, const QByteArray &values);
    void close();

    Failure lastFailure() const { return failure; }
    // Whether the last open was refused: the device answers on the network, but
    // nothing listens on the Modbus port yet (still booting, for example).
    bool openRefused() const;
    // The Modbus exception code of an ExceptionReply, 0 otherwise.
    quint8 lastExceptionCode() const { return exceptionCode; }
    // The last failure in words a technician understands (translated), for the device
    // window to show as it is; an exception's text also says what the code means.
    // Empty after a success.
    QString lastFailureText() const;

signals:
    void sigMessageToUpperLayer(int level, const QString &error);

private:
    // Sends one request and appends the data of its checked reply (or of its exception)
    // to data; logs and reports every failure.
    bool exchange(quint8 functionCode, quint16 startAddress, quint16 quantity, const QByteArray &values,
                  QByteArray *data);
    bool sendFrame(const QByteArray &frame);
    ModbusReplyCheck receiveReply(const ModbusRequest &request);
    QString exceptionText() const;

    Tcpclient *tcpClient;
    quint16 transactionId = 0;
    quint16 protocolId = 0;
    quint8 unitId = 0;
    Failure failure = NoFailure;
    quint8 exceptionCode = 0;
};

#endif // MODBUSTCP_H
