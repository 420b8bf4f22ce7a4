#ifndef SENSORTESTHELPERS_H
#define SENSORTESTHELPERS_H

#include <QByteArray>
#include <QString>
#include <QStringList>

class Sensor;

// The texts of the window's IP address, mask and gateway fields (the form is
// built first if need be).
QStringList fields(Sensor &sensor);
// The window's note on a read that failed, empty while it is hidden.
QString readNote(Sensor &sensor);
// Makes the PC's neighbour table, as the device sees it, hold neighbourMac for
// every address (empty: no entry at all). Loopback addresses have no neighbour
// entries of their own.
void neighbourTableHolds(Sensor &sensor, const QString &neighbourMac);

#endif // SENSORTESTHELPERS_H
