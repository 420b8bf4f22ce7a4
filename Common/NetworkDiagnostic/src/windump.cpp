// Work in progress: replaced by the real implementation.
#include "windump.h"
Windump::Windump(QObject *parent) : QThread(parent) {}
Windump::~Windump() = default;
bool Windump::setPath(const QString &) { return false; }
bool Windump::selectInterface(const QString &) { return false; }
bool Windump::isReady() const { return false; }
bool Windump::startCapture(QFile *, const QString &, notifyMode) { return false; }
bool Windump::getLine(int, QByteArray *) { return false; }
void Windump::stopCapture() {}
void Windump::run() {}
bool Windump::startProcess() { return false; }
int Windump::readLines() { return 0; }
void Windump::notify(bool) {}
bool Windump::saveCapture() { return false; }
