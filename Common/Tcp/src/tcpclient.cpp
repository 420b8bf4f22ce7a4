// Work in progress: replaced by the real implementation.
#include "tcpclient.h"
#include "ui_tcpclient.h"
Tcpclient::Tcpclient(bool, QThread *, QWidget *parent) : QWidget(parent), ui(new Ui::Tcpclient) {}
Tcpclient::~Tcpclient() { delete ui; }
bool Tcpclient::open(const QString &, int, int) { return false; }
bool Tcpclient::open(const QString &a, int p) { return open(a, p, 1000); }
qint64 Tcpclient::send(const QByteArray &) { return -1; }
qint64 Tcpclient::read(char *, qint64, int) { return -1; }
void Tcpclient::close() {}
void Tcpclient::on_pushButton_connect_clicked() {}
void Tcpclient::on_pushButton_disconnect_clicked() {}
void Tcpclient::on_pushButton_send_clicked() {}
