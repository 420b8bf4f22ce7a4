/*
 * Passes each button click on to the form's client with whatever the widgets hold at that moment;
 * port text that is not a number becomes 0.
 */
#include "tcpclientform.h"
#include "ui_tcpclient.h"

TcpclientForm::TcpclientForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Tcpclient)
{
    ui->setupUi(this);
}

TcpclientForm::~TcpclientForm()
{
    delete ui;
}

void TcpclientForm::on_pushButton_connect_clicked()
{
    tcpClient.open(ui->lineEdit_ip->text(), ui->lineEdit_port->text().toInt());
}

void TcpclientForm::on_pushButton_disconnect_clicked()
{
    tcpClient.close();
}

void TcpclientForm::on_pushButton_send_clicked()
{
    tcpClient.send(ui->textBrowser_tx->toPlainText().toUtf8());
}
