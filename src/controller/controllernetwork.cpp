#include "controller.h"

#include "sensor.h"

#include <QHostAddress>

// The PC's network change and restore are its NetworkChange's: the Controller
// tells it the interface that reaches a device and the addresses of the listed
// devices, and answers sigControllerNetworkReady once per request.

// A device is reached through the interface of the capture that found it, even
// when another interface has been chosen since; a loaded device through the one
// chosen now.
QString Controller::interfaceOfDevice(const QString &ip) const
{
    for (const Sensor *sensor : deviceList->devices()) {
        if (sensor->getIp() == ip && !sensor->getCaptureInterface().isEmpty())
            return sensor->getCaptureInterface();
    }
    return interfaceName;
}

QList<quint32> Controller::listedAddresses() const
{
    QList<quint32> addresses;
    for (const Sensor *sensor : deviceList->devices())
        addresses.append(QHostAddress(sensor->getIp()).toIPv4Address());
    return addresses;
}

void Controller::sensorEventRequestNetworkChange(const QString &ip, const QString &mask)
{
    requestNetworkChange(nullptr, ip, mask);
}

bool Controller::requestNetworkChange(const QObject *window, const QString &ip, const QString &mask)
{
    const bool reachable = changeNetwork(window, interfaceOfDevice(ip), ip, mask);
    emit sigControllerNetworkReady(reachable);
    return reachable;
}

bool Controller::changeNetwork(const QObject *window, const QString &interfaceToChange, const QString &ip,
                               const QString &mask)
{
    return network->change(window, interfaceToChange, ip, mask, listedAddresses());
}

void Controller::sensorEventRequestNetworkRestore()
{
    network->restore(nullptr);
}
