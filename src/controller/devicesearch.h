#ifndef DEVICESEARCH_H
#define DEVICESEARCH_H

#include "devicelist.h"
#include "waiting.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class CommissioningPlan;
class NetConfig;
struct SearchSubnet;

// The search for devices already running in a subnet, found without their
// announcement: the PC's own stack asks every address by ARP and the answers
// are read from its neighbour table. Owned by the Controller, which gives it
// the PC's network change and the listing of a device through Hooks.
class DeviceSearch : public QObject
{
    Q_OBJECT

public:
    // A device that a search found running, and its parameters' read.
    struct FoundDevice
    {
        QString mac;
        QString ip;
        bool read = false;
        // Why the parameters were not read; empty when they were.
        QString notReadReason;
    };
    struct Search
    {
        // The subnet was asked through (the PC's address is restored again).
        bool searched = false;
        bool cancelled = false;
        QList<FoundDevice> devices;
    };
    // What the search asks of its owner.
    struct Hooks
    {
        // Gives the PC an address in the subnet of ip on the interface when it
        // has none; true when the subnet is reachable, else *cancelled tells
        // whether the technician cancelled the change.
        std::function<bool(QObject *window, const QString &interfaceName, const QString &ip, const QString &mask,
                           bool *cancelled)>
                changeNetwork;
        // Gives the PC's address back after the search.
        std::function<void()> restoreNetwork;
        // Lists a device, or moves a listed one, as come to be listed by
        // origin; true when it is listed.
        std::function<bool(const QString &mac, const QString &ip, DeviceList::Origin origin)> listDevice;
    };

    DeviceSearch(const CommissioningPlan &plan, DeviceList *devices, NetConfig *netConfig, const Hooks &hooks,
                 QObject *parent = nullptr);

    // Finds the devices already running in the subnet "A/N" (/24 or
    // narrower) on the interface: gives the PC a temporary address there
    // when it has none, asks every address by ARP through the PC's own
    // stack, lists each answering device that passes config.xml's MAC prefix
    // filter, marked " - found running", reads its parameters as CONFIGURE
    // DEVICE does, then restores the PC's address. The attempts run on a
    // worker while the caller waits as waiting says; its Cancel ends the
    // search at once and restores.
    Search find(const QString &subnet, const QString &interfaceName, const Waiting &waiting, QObject *window);
    // The subnets a search is offered for: the factory subnet first, then
    // those of the loaded plan's rows and of the working folder's device
    // records, each once.
    QStringList offeredSubnets() const;
    // Ends a running search as its Cancel does (the command line's Ctrl-C).
    void cancel();

signals:
    void sigMessageToUpperLayer(int level, const QString &text);

private:
    // An answering address and the MAC text it answered with.
    using Answer = QPair<quint32, QString>;

    // The subnet parsed and an interface chosen; false (and told) otherwise.
    bool mayStart(const QString &subnetText, const QString &interfaceName, SearchSubnet *subnet);
    // The PC's own address of the interface in the subnet, which makes the
    // attempts leave through it; false (and told) when it has none.
    bool ownAddressIn(const SearchSubnet &subnet, const QString &interfaceName, quint32 *own);
    // The attempts on a worker; false when the search was cancelled.
    bool askAll(int index, const QList<quint32> &asked, const SearchSubnet &subnet, const Waiting &waiting,
                QObject *window);
    // The asked addresses that answered on the interface and pass the MAC
    // prefix filter, in ascending order.
    static QList<Answer> answers(int index, const QList<quint32> &asked);
    // Lists and reads every answering device; false after a Cancel.
    bool takeAll(const QList<Answer> &found, Search *search);
    // Lists a device the search found and reads it; false after a Cancel.
    bool takeFoundDevice(const QString &mac, const QString &ip, Search *search);
    // The search ends: the PC's address is given back.
    void end();

    const CommissioningPlan &plan;
    DeviceList *devices;
    NetConfig *netConfig;
    Hooks hooks;
    // Set while a search runs; true once it is to end.
    std::shared_ptr<std::atomic_bool> cancelled;
};

#endif // DEVICESEARCH_H
