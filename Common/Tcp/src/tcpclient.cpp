#include "tcpclient.h"

#include "messages.h"

#include <QDebug>
#include <QThread>

namespace {
constexpr int shortOpenTimeoutMs = 1000;
}

Tcpclient::Tcpclient(QThread *socketThread, QObject *parent)
    : QObject(parent)
{
    // Only the socket moves: its owner must then call this client from that thread.
    if (socketThread)
        socket.moveToThread(socketThread);
    forwardMessagesTo(this, parent);
}

bool Tcpclient::open(const QString &addressText, int port, int timeout)
{
    // Host names are not resolved: a device is always addressed by number.
    bool connected = false;
    if (address.setAddress(addressText)) {
        socket.connectToHost(address, static_cast<quint16>(port), QIODevice::ReadWrite);
        connected = socket.waitForConnected(timeout);
    }
    qDebug() << "[TCPCLIENT] Connected to" << addressText << ":" << port << connected;
    if (!connected) {
        qDebug() << "[TCPCLIENT] Socket error" << socket.error();
        emit sigMessageToUpperLayer(MessageError, tr("Cannot open TCP connection"));
    }
    return connected;
}

bool Tcpclient::open(const QString &addressText, int port)
{
    return open(addressText, port, shortOpenTimeoutMs);
}

// QAbstractSocket::isValid() falls back to "open for reading and writing" once a
// connect has failed, so it would call a socket that never connected valid; only an
// established connection can carry data.
bool Tcpclient::isConnected() const
{
    return socket.state() == QAbstractSocket::ConnectedState;
}

qint64 Tcpclient::send(const QByteArray &data)
{
    if (!isConnected()) {
        qDebug() << "[TCPCLIENT] Data send failed";
        emit sigMessageToUpperLayer(MessageError, tr("Cannot send data over TCP connection"));
        return -1;
    }
    const qint64 accepted = socket.write(data);
    // Hand the bytes to the system now, without waiting: a caller that finds an
    // answer already waiting never gives Qt another chance to transmit them, and a
    // close with unsent bytes would leave the socket half closed for the next open.
    socket.flush();
    return accepted;
}

qint64 Tcpclient::read(char *buffer, qint64 capacity, int timeout)
{
    // What arrived before the peer closed is still there to be read.
    if (!isConnected() && socket.bytesAvailable() == 0) {
        qDebug() << "[TCPCLIENT] Data read failed";
        emit sigMessageToUpperLayer(MessageError, tr("Cannot receive data over TCP connection"));
        return -1;
    }
    if (socket.bytesAvailable() > 0 || socket.waitForReadyRead(timeout))
        return socket.read(buffer, capacity);
    return -1;
}

void Tcpclient::close()
{
    qDebug() << "[TCPCLIENT] Connection closed";
    socket.close();
}
