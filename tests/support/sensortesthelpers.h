#ifndef SENSORTESTHELPERS_H
#define SENSORTESTHELPERS_H

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class ScopedWorkingFolder;
class Sensor;
class SensorWindow;

// The fixture of the tests of a device window and of the Controller's network
// change: each test runs in a fresh working folder, where the device's records
// go, and leaves no wait cursor behind. Devices get windows, as in the program
// with windows.
class SensorTestFixture : public QObject
{
    Q_OBJECT

public:
    SensorTestFixture();
    ~SensorTestFixture() override;

protected:
    // Skips the test unless it runs as root: a Modbus peer listens on port 502.
    void requireRoot();
    QString workingFolderPath() const;

protected slots:
    // A test case's own init() may prepare more first, then call this one.
    void init();
    void cleanup();

private:
    std::unique_ptr<ScopedWorkingFolder> workingFolder;
};

// The device's window, made if need be.
SensorWindow &windowOf(Sensor &sensor);
// The texts of the window's IP address, mask and gateway fields (the window is
// made first if need be).
QStringList fields(Sensor &sensor);
// The window's note on a read that failed, empty while it is hidden.
QString readNote(Sensor &sensor);
// Makes the PC's neighbour table, as the device sees it, hold neighbourMac for
// every address (empty: no entry at all). Loopback addresses have no neighbour
// entries of their own.
void neighbourTableHolds(Sensor &sensor, const QString &neighbourMac);

#endif // SENSORTESTHELPERS_H
