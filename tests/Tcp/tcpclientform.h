#ifndef TCPCLIENTFORM_H
#define TCPCLIENTFORM_H

#include "tcpclient.h"

#include <QWidget>

namespace Ui {
class Tcpclient;
}

// A developer's aid: a small form that opens a Tcpclient to an address and
// port, sends the text typed and closes the connection again.
class TcpclientForm : public QWidget
{
    Q_OBJECT

public:
    explicit TcpclientForm(QWidget *parent = nullptr);
    ~TcpclientForm() override;

    Tcpclient *client() { return &tcpClient; }

private slots:
    void on_pushButton_connect_clicked();
    void on_pushButton_disconnect_clicked();
    void on_pushButton_send_clicked();

private:
    Ui::Tcpclient *ui;
    Tcpclient tcpClient;
};

#endif // TCPCLIENTFORM_H
