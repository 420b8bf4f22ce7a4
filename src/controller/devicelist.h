#ifndef DEVICELIST_H
#define DEVICELIST_H

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

class CommissioningPlan;
class Sensor;

// The listed devices, in the order they were listed: each one's Sensor, its
// address, the other entries that share that address, its mark after a write
// and how it came to be listed. A position is an entry's number in the main
// window. The list keeps its MAC index and its address holders in step with
// itself: every change goes through it. It lists a device from an
// announcement, a search, a heard sender, the command line or a device log
// file (File > Load Device); its owner turns its entry changes into the main
// window's items.
class DeviceList : public QObject
{
    Q_OBJECT

public:
    // Where a listed device stands after a write, as its entry shows it.
    enum class Mark { None, ScanRequired, WaitingForReboot, Verifying, Verified, Mismatch, NotVerified };
    Q_ENUM(Mark)

    // A device is listed by its boot announcement, by a search for running
    // devices, or because a scan heard it talk (any other ARP).
    enum class Origin { Announced, FoundRunning, Heard };
    Q_ENUM(Origin)

    // The list holds at most this many devices: a flood of MACs that pass the
    // prefix filter cannot take the PC's memory.
    static constexpr int maxDevices = 65536;

    // The entries show the plan's row of each device that has one.
    explicit DeviceList(const CommissioningPlan &plan, QObject *parent = nullptr);
    ~DeviceList() override;

    int size() const { return sensorList.size(); }
    bool isEmpty() const { return sensorList.isEmpty(); }
    // The device at position, -1 or out of range giving none; its position by
    // MAC text (as listed, in lower case), -1 when it is not listed.
    Sensor *at(int position) const;
    int positionOf(const QString &mac) const { return sensorIndex.value(mac, -1); }
    const QList<Sensor *> &devices() const { return sensorList; }
    // The listed devices' addresses, which the PC must not borrow.
    QList<quint32> addresses() const;
    // The PC interface of the capture that found the device at ip; empty for
    // none (a device loaded from its record).
    QString captureInterfaceOf(const QString &ip) const;
    // Whether one more device may be listed; when not, says so once (until
    // the list is cleared).
    bool hasRoom();
    void setLimit(int limit) { deviceLimit = limit; }
    int limit() const { return deviceLimit; }
    // How a new device joins its owner: its Sensor reports to controller, and
    // prepare gives it what the owner holds for it (the capture's interface,
    // its row of the plan) once it has taken its address.
    void setNewDevices(QObject *controller, std::function<void(Sensor *)> prepare);
    // Lists the device with that MAC text (in either case) at ip: a listed one
    // moves there, a new one is listed with its origin. False when the MAC
    // text or the address is none a device can have, when the list is full or
    // when the Sensor refuses the address.
    bool list(const QString &macText, const QString &ip, Origin origin);
    // Lists a new device without list()'s checks of its texts: mac in lower
    // case and not listed yet. False when the list is full or the Sensor
    // refuses the address.
    bool appendNew(const QString &mac, const QString &ip, Origin origin = Origin::Announced);
    // File > Load Device: lists the device that a device log file names, as
    // an announcement would; a file that is no record is refused with a
    // warning that says why.
    void loadRecord(const QString &path);
    // Lists the device, which the list owns from then on; its Sensor already
    // holds ip. Tells its entry, then the entries whose sharing changed.
    void append(Sensor *sensor, const QString &ip, Origin origin);
    // The device at position announced itself at ip: its mark ends. False when
    // its Sensor refuses the address.
    bool move(int position, const QString &ip);
    // Deletes every device's Sensor.
    void clear();

    QString address(int position) const { return entries.at(position).ip; }
    // The lowest other entry that holds the same address; -1 when none.
    int sharedWith(int position) const { return entries.at(position).sharedWith; }
    Mark mark(int position) const { return entries.at(position).mark; }
    // detail: what a mismatch or a failed read-back found.
    void setMark(int position, Mark mark, const QString &detail = QString());
    // Shows the entry at position again, after its mark, origin or plan row changed.
    void show(int position) { emit sigEntryChanged(position, false); }
    Origin origin(int position) const { return entries.at(position).origin; }
    void setOrigin(int position, Origin origin) { entries[position].origin = origin; }
    // Position, MAC and address, then the marks: the plan's row, another
    // entry with the same address, the origin and where the device stands
    // after a write.
    QString entryText(int position) const;
    // Whether the MAC index and the address holders agree with the list.
    bool indexesAgree() const;

signals:
    // The entry at position is to be shown again; added when it is new.
    void sigEntryChanged(int position, bool added);
    void sigMessageToUpperLayer(int level, const QString &text);

private:
    struct Entry
    {
        QString ip;
        int sharedWith = -1;
        Mark mark = Mark::None;
        QString markDetail;
        Origin origin = Origin::Announced;
    };

    QVector<int> addAddressUser(const QString &ip, int position);
    QVector<int> removeAddressUser(const QString &ip, int position);
    int lowestOtherUser(const QString &ip, int position) const;
    void showSharing(int position, const QVector<int> &others);
    QString markText(const Entry &entry) const;

    const CommissioningPlan &plan;
    QObject *devicesController = nullptr;
    std::function<void(Sensor *)> prepareNewDevice;
    // Kept on purpose: see docs/architecture.md.
    QList<Sensor *> sensorList;
    // Beside sensorList, by position.
    QVector<Entry> entries;
    // MAC text to position.
    QHash<QString, int> sensorIndex;
    // Address text to the positions that hold it, in ascending order.
    QHash<QString, QVector<int>> addressUsers;
    int deviceLimit = maxDevices;
    bool limitTold = false;
};

#endif // DEVICELIST_H
