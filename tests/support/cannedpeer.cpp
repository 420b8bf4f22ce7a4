/*
 * Serves one TCP connection at a time from its own thread, answering whatever arrives with the
 * same bytes. listen() starts that thread and blocks until run() has tried to bind. The counters
 * and received requests are shared with the caller under the mutex.
 */
#include "cannedpeer.h"

#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace {
constexpr int pollMs = 50;
}

CannedPeer::CannedPeer(const QHostAddress &address, const QByteArray &reply, bool closeAfterReply)
    : address(address)
    , reply(reply)
    , closeAfterReply(closeAfterReply)
{ }

CannedPeer::~CannedPeer()
{
    // run() checks this flag between waits of at most pollMs. The thread must have ended before
    // the members it uses go away.
    requestInterruption();
    wait();
}

bool CannedPeer::listen()
{
    start();
    listening.acquire();
    return listenResult;
}

QList<QByteArray> CannedPeer::requests() const
{
    QMutexLocker locker(&mutex);
    return received;
}

int CannedPeer::connections() const
{
    QMutexLocker locker(&mutex);
    return accepted;
}

bool CannedPeer::allClosed() const
{
    // Also true before the first connection, when both counters are 0.
    QMutexLocker locker(&mutex);
    return accepted == closed;
}

void CannedPeer::run()
{
    QTcpServer server;
    listenResult = server.listen(address, 502);
    // Released on failure too, or listen() would block forever. It also publishes listenResult,
    // which has no lock.
    listening.release();
    if (!listenResult)
        return;

    while (!isInterruptionRequested()) {
        if (!server.waitForNewConnection(pollMs))
            continue;
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        {
            QMutexLocker locker(&mutex);
            ++accepted;
        }
        while (!isInterruptionRequested() && socket->state() == QAbstractSocket::ConnectedState) {
            if (!socket->waitForReadyRead(pollMs))
                continue;
            const QByteArray request = socket->readAll();
            {
                QMutexLocker locker(&mutex);
                received << request;
            }
            socket->write(reply);
            socket->waitForBytesWritten(pollMs);
            if (closeAfterReply)
                socket->disconnectFromHost();
        }
        QMutexLocker locker(&mutex);
        // A connection still open when the interruption ends the loop is not counted as closed.
        if (socket->state() != QAbstractSocket::ConnectedState)
            ++closed;
    }
}
