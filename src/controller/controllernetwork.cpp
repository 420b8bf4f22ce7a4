#include "controller.h"

#include "netconfig.h"
#include "netsh.h"
#include "sensor.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHostAddress>

namespace {

// The PC takes the device's address with another last digit, so that both
// share the device's subnet for any mask that leaves the last digit free.
QString pcAddressFor(const QString &deviceIp)
{
    return deviceIp.left(deviceIp.size() - 1) +
            (deviceIp.endsWith(QLatin1Char('7')) ? QLatin1String("9") : QLatin1String("7"));
}

} // namespace

void Controller::sensorEventRequestNetworkChange(const QString &ip, const QString &mask)
{
    // Only the most recent change can be restored.
    delete restoreFile;
    restoreFile = nullptr;

    if (interfaceName.isEmpty()) {
        emit sigMessageToUpperLayer(1, tr("Please select one interface"));
        emit sigControllerNetworkReady(false);
        return;
    }
    if (!cfgMutex.tryLock()) {
        qDebug() << "[CONTROLLER] Cfg mutex not available - please wait";
        emit sigControllerNetworkReady(false);
        return;
    }

    bool reachable = false;
    const int index = netConfig->getInterfaceIndex(interfaceName);
    if (index < 1) {
        emit sigMessageToUpperLayer(0, tr("Invalid interface, please check that connection is up"));
    } else if (netConfig->isInInterfaceSubnet(index, ip)) {
        qDebug() << "[CONTROLLER] Network change unnecessary";
        reachable = true;
    } else if (QHostAddress(ip).protocol() != QAbstractSocket::IPv4Protocol) {
        // Device records only hold valid addresses; never hand netsh anything else.
        qDebug() << "[CONTROLLER] Invalid device address :" << ip;
    } else {
        restoreFile = new QFile(QDir::currentPath() + QLatin1String("/restore.txt"));
        if (restoreFile->exists())
            qDebug() << "[CONTROLLER] Warning: Restoration file detected!";
        if (netsh->setInterface(interfaceName, pcAddressFor(ip), mask, false, restoreFile)) {
            qDebug() << "[CONTROLLER] Network change OK - restore file at:" << restoreFile->fileName();
            // Give the system time to bring the new address up before the device is contacted.
            QThread::sleep(1);
            reachable = true;
        } else {
            qDebug() << "[CONTROLLER] Network change failed";
            emit sigMessageToUpperLayer(0, tr("Network change failed, please configure local address manually"));
        }
    }

    cfgMutex.unlock();
    emit sigControllerNetworkReady(reachable);
}

void Controller::sensorEventRequestNetworkRestore()
{
    if (!restoreFile)
        return;
    if (!cfgMutex.tryLock())
        return;
    const bool restored = netsh->runScript(restoreFile);
    qDebug() << "[CONTROLLER] Network restore :" << restored;
    delete restoreFile;
    restoreFile = nullptr;
    cfgMutex.unlock();
}
