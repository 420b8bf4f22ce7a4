#ifndef DEVICELIST_H
#define DEVICELIST_H

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

class CommissioningPlan;
class Sensor;

// The listed devices, in the order they were listed: each one's Sensor, its
// address, the other entries that share that address, its mark after a write
// and how it came to be listed. A position is an entry's number in the main
// window. The list keeps its MAC index and its address holders in step with
// itself: every change goes through it.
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
    // Whether one more device may be listed; when not, says so once (until
    // the list is cleared).
    bool hasRoom();
    void setLimit(int limit) { deviceLimit = limit; }
    int limit() const { return deviceLimit; }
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
