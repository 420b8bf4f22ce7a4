/*
 * Drives one modbus_test_server child process. start() hands it the address, the record path and
 * the optional block on its command line, then blocks until the child prints its ready line, after
 * which a client can connect. stop(), which the destructor also calls, ends the child by SIGTERM.
 * The requests travel through the record file in recordDir alone: the child appends to it and
 * recordedRequests() reads it afresh from disk on each call, so it works after stop() too.
 */
#include "modbusserverprocess.h"

#include <QFile>

ModbusServerProcess::ModbusServerProcess(const QString &address, const QByteArray &block)
    : address(address)
    , block(block)
{
    process.setProgram(programPath());
    // stdout carries only "ready"; libmodbus's complaints stay visible on stderr.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

ModbusServerProcess::~ModbusServerProcess()
{
    stop();
}

QString ModbusServerProcess::programPath()
{
    return QStringLiteral(MIRALTO_MODBUS_TEST_SERVER);
}

bool ModbusServerProcess::start(int timeoutMs)
{
    if (!recordDir.isValid()) {
        error = QStringLiteral("cannot create a folder for the request record");
        return false;
    }
    QStringList arguments {"--address", address, "--record", recordPath()};
    // Two digits per byte: 12 bytes become the 24 digits the server insists on. With another
    // length it exits with status 2 before it is ready.
    if (!block.isEmpty())
        arguments << "--block" << QString::fromLatin1(block.toHex());
    process.setArguments(arguments);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs)) {
        error = QStringLiteral("cannot start %1: %2").arg(programPath(), process.errorString());
        return false;
    }
    // Output may arrive in pieces, so wait until a whole line is there. The limit holds for each
    // wait anew, not for their sum.
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(timeoutMs)) {
            error = QStringLiteral("modbus_test_server on %1 did not get ready (exit status %2; port 502 needs root)")
                            .arg(address)
                            .arg(process.exitCode());
            stop();
            return false;
        }
    }
    if (process.readLine().trimmed() != "ready") {
        error = QStringLiteral("modbus_test_server on %1 wrote something else than ready").arg(address);
        stop();
        return false;
    }
    return true;
}

bool ModbusServerProcess::stop()
{
    // A server that has already ended gives false, so a test calling stop() notices an early exit.
    if (process.state() == QProcess::NotRunning)
        return false;
    process.terminate(); // SIGTERM to this server's own pid
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString ModbusServerProcess::errorText() const
{
    return error;
}

qint64 ModbusServerProcess::processId() const
{
    return process.processId();
}

QString ModbusServerProcess::recordPath() const
{
    return recordDir.filePath(QStringLiteral("requests.txt"));
}

QList<QByteArray> ModbusServerProcess::recordedRequests() const
{
    return readRecord(recordPath());
}

QList<QByteArray> ModbusServerProcess::readRecord(const QString &path)
{
    QList<QByteArray> requests;
    QFile record(path);
    if (!record.open(QIODevice::ReadOnly | QIODevice::Text))
        return requests;
    while (!record.atEnd()) {
        const QByteArray line = record.readLine().trimmed();
        if (!line.isEmpty())
            requests << QByteArray::fromHex(line);
    }
    return requests;
}
