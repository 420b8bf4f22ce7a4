// Work in progress: replaced by the real implementation.
#include "modbustcp.h"
#include "tcpclient.h"
Modbustcp::Modbustcp(QObject *parent) : QObject(parent), tcpClient(new Tcpclient(false, nullptr, nullptr)) {}
Modbustcp::~Modbustcp() { delete tcpClient; }
bool Modbustcp::open(const QString &, quint8, quint8, int) { return false; }
bool Modbustcp::open(const QString &a, quint8 p, quint8 u) { return open(a, p, u, 0); }
bool Modbustcp::readRegisters(quint16, quint16, QByteArray *) { return false; }
bool Modbustcp::writeRegisters(quint16, quint16, const QByteArray &) { return false; }
void Modbustcp::close() {}
bool Modbustcp::sendFrame(quint8, const QByteArray &) { return false; }
bool Modbustcp::receiveFrame(quint8 *, QByteArray *) { return false; }
