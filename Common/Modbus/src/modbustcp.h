#ifndef MODBUSTCP_H
#define MODBUSTCP_H

#include <QByteArray>
#include <QObject>

class Tcpclient;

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
        NotModbusReply, // bytes that are not a Modbus TCP reply
        WrongReply, // a Modbus reply, but not to the request sent
        ExceptionReply // the device refused the request (lastExceptionCode())
    };
    Q_ENUM(Failure)

    explicit Modbustcp(QObject *parent = nullptr);
    ~Modbustcp() override;

    bool open(const QString &address, quint8 protocolId, quint8 unitId, int timeout);
    bool open(const QString &address, quint8 protocolId, quint8 unitId);
    // True when a normal (non-exception) response arrived; the response data
    // after the function code is appended to destination.
    bool readRegisters(quint16 startAddress, quint16 quantity, QByteArray *destination);
    bool writeRegisters(quint16 startAddress, quint16 quantity, const QByteArray &values);
    void close();

    Failure lastFailure() const { return failure; }
    // The Modbus exception code of an ExceptionReply, 0 otherwise.
    quint8 lastExceptionCode() const { return exceptionCode; }
    // The last failure in words a technician understands (translated); empty after a success.
    QString lastFailureText() const;

signals:
    void sigMessageToUpperLayer(int level, const QString &error);

private:
    bool sendFrame(quint8 functionCode, const QByteArray &data);
    bool receiveFrame(quint8 *functionCode, QByteArray *data);
    // Reads the response to the request just sent, appending its data; logs and
    // reports a missing, short or exception response.
    bool receiveResponse(QByteArray *data);

    Tcpclient *tcpClient;
    quint16 transactionId = 0;
    quint16 protocolId = 0;
    quint8 unitId = 0;
    Failure failure = NoFailure;
    quint8 exceptionCode = 0;
};

#endif // MODBUSTCP_H
