#ifndef TCPCLIENT_H
#define TCPCLIENT_H

#include <QHostAddress>
#include <QTcpSocket>
#include <QWidget>

namespace Ui {
class Tcpclient;
}

// Blocking TCP client: every operation works in the calling thread and waits
// for the socket with a limit in milliseconds. The widget side is a small test
// form for trying a connection by hand; it is only set up on request.
class Tcpclient : public QWidget
{
    Q_OBJECT

public:
    Tcpclient(bool showForm, QThread *socketThread, QWidget *parent);
    ~Tcpclient() override;

    bool open(const QString &addressText, int port, int timeout);
    bool open(const QString &addressText, int port);
    // Bytes accepted, or -1.
    qint64 send(const QByteArray &data);
    // Bytes read into buffer (at most capacity), or -1.
    qint64 read(char *buffer, qint64 capacity, int timeout);
    void close();

signals:
    void sigMessageToUpperLayer(int level, const QString &error);

private slots:
    void on_pushButton_connect_clicked();
    void on_pushButton_disconnect_clicked();
    void on_pushButton_send_clicked();

private:
    bool isConnected() const;

    Ui::Tcpclient *ui;
    QTcpSocket socket;
    QHostAddress address;
};

#endif // TCPCLIENT_H
