#ifndef TCPCLIENT_H
#define TCPCLIENT_H

#include <QHostAddress>
#include <QObject>
#include <QTcpSocket>

// Blocking TCP client: every operation works in the calling thread and waits
// for the socket with a limit in milliseconds. A plain QObject, so that a
// worker thread can make one for a device exchange (widgets belong to the GUI
// thread); TcpclientForm is the small test form for trying a connection by hand.
class Tcpclient : public QObject
{
    Q_OBJECT

public:
    // With a socket thread the socket lives there and the client must be called
    // from it. A parent receives the client's messages (messageFromLowerLayer).
    explicit Tcpclient(QThread *socketThread = nullptr, QObject *parent = nullptr);

    bool open(const QString &addressText, int port, int timeout);
    bool open(const QString &addressText, int port);
    // Bytes accepted, or -1.
    qint64 send(const QByteArray &data);
    // Bytes read into buffer (at most capacity), or -1.
    qint64 read(char *buffer, qint64 capacity, int timeout);
    void close();
    // True while the connection is established (not after the peer closed it).
    bool isConnected() const;
    // Why the last open failed; ConnectionRefusedError means that the host
    // answered, but nothing listens on the port.
    QAbstractSocket::SocketError lastError() const { return socket.error(); }

signals:
    void sigMessageToUpperLayer(int level, const QString &error);

private:
    QTcpSocket socket;
    QHostAddress address;
};

#endif // TCPCLIENT_H
