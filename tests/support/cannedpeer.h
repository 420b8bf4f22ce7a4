#ifndef CANNEDPEER_H
#define CANNEDPEER_H

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

// A Modbus TCP peer on ADDRESS:502 that answers every request with the same
// canned bytes, however wrong they are, for replies no real server would send.
// It serves from its own thread, since the client under test blocks the test's
// thread while it waits for the answer.
class CannedPeer : public QThread
{
    Q_OBJECT

public:
    // With closeAfterReply the peer closes each connection once it has sent its reply.
    CannedPeer(const QHostAddress &address, const QByteArray &reply, bool closeAfterReply = false);
    ~CannedPeer() override;

    // Starts serving; false when the address could not be bound (port 502 needs root).
    bool listen();
    QList<QByteArray> requests() const;
    int connections() const;
    // True once every connection the peer accepted was closed (by the client, or
    // by the peer itself with closeAfterReply).
    bool allClosed() const;

protected:
    void run() override;

private:
    const QHostAddress address;
    const QByteArray reply;
    const bool closeAfterReply;
    QSemaphore listening;
    bool listenResult = false;
    mutable QMutex mutex;
    QList<QByteArray> received;
    int accepted = 0;
    int closed = 0;
};

#endif // CANNEDPEER_H
