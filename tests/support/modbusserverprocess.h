#ifndef MODBUSSERVERPROCESS_H
#define MODBUSSERVERPROCESS_H

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Runs the libmodbus test server (modbus_test_server) on ADDRESS:502 for the life
// of this object: a device's IP parameter block served by a Modbus stack we did not
// write. Every request the server receives is recorded, so a test can compare the
// frames on the wire with what it sent. Port 502 needs root; parallel tests take
// distinct loopback addresses (127.0.0.2, 127.0.0.3, ...).
//
//     ModbusServerProcess server("127.0.0.5");
//     if (!server.start())
//         QFAIL(qPrintable(server.errorText()));
//     ... talk to 127.0.0.5:502 ...
//     QCOMPARE(server.recordedRequests().value(0), QByteArray::fromHex("000000000006ff03fa100006"));
class ModbusServerProcess
{
public:
    // block: the 12 bytes of registers 0xFA10..0xFA15; empty for the factory
    // settings (C0A8000A FFFFFF00 C0A80002).
    explicit ModbusServerProcess(const QString &address, const QByteArray &block = QByteArray());
    // Stops the server by its process id.
    ~ModbusServerProcess();

    ModbusServerProcess(const ModbusServerProcess &) = delete;
    ModbusServerProcess &operator=(const ModbusServerProcess &) = delete;

    // Starts the server and waits until it listens. False, with errorText(), when it
    // could not start or listen within the limit.
    bool start(int timeoutMs = 5000);
    // True when the server ended by itself on SIGTERM with status 0; it is killed
    // when it does not end within three seconds.
    bool stop();
    QString errorText() const;
    qint64 processId() const;

    // The raw request frames received so far (MBAP header included), oldest first.
    QList<QByteArray> recordedRequests() const;
    QString recordPath() const;
    // The requests recorded in a server's record file, for a server that another
    // process started (for example in another network namespace).
    static QList<QByteArray> readRecord(const QString &path);

    static QString programPath();

private:
    QString address;
    QByteArray block;
    QTemporaryDir recordDir;
    QProcess process;
    QString error;
};

#endif // MODBUSSERVERPROCESS_H
