#ifndef SENSORTESTHELPERS_H
#define SENSORTESTHELPERS_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class Sensor;

// Makes a fresh temporary folder the process's working folder, where the
// device log files go, and returns to the previous one when it goes.
class ScopedWorkingFolder
{
public:
    ScopedWorkingFolder();
    ~ScopedWorkingFolder();
    ScopedWorkingFolder(const ScopedWorkingFolder &) = delete;
    ScopedWorkingFolder &operator=(const ScopedWorkingFolder &) = delete;

    bool isValid() const;
    QString path() const;

private:
    QTemporaryDir folder;
    QString previous;
    bool entered = false;
};

bool runningAsRoot();

// Bytes of a stored device log record: its own CR LF, then the line feed that
// the line writer adds, every line feed stored as this platform's line end.
QByteArray storedRecord(const QString &text);
// The whole content of a file, or "<missing>".
QByteArray fileContent(const QString &name);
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
