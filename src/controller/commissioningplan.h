#ifndef COMMISSIONINGPLAN_H
#define COMMISSIONINGPLAN_H

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QVector>

// One row of a commissioning plan: the device's MAC text (lower-case with
// colons, as the device list shows it; empty for "the next new device"), the
// parameters it is to take and an optional name. line is the row's line in
// the file, counted from 1 with the header.
struct PlannedDevice
{
    int line = 0;
    QString mac;
    QString ip, mask, gateway, name;
};

// A commissioning plan as the technician's spreadsheet saves it: CSV in UTF-8
// (a byte order mark allowed), a header row naming the columns MAC, IP, mask,
// gateway and an optional name, then one row per device; the separator is
// the one the header uses, comma or semicolon; cells may be quoted as
// spreadsheets quote them ("a;b", "say ""hi"""); CR LF, LF or CR line ends; blank
// rows are skipped. Every row must hold parameters that Apply would write.
class CommissioningPlan
{
    Q_DECLARE_TR_FUNCTIONS(CommissioningPlan)

public:
    // Bounds on what a plan may hold: a cabinet has far fewer devices.
    static constexpr int maxBytes = 1024 * 1024;
    static constexpr int maxDevices = 4096;
    static constexpr int maxNameLength = 100;

    // Reads a whole plan. On any bad row nothing is taken: plan is left as it
    // was and problem tells the line number and what is wrong, in the
    // technician's words. pcAddresses are the PC's own, which no row may give
    // a device.
    static bool parse(const QByteArray &csv, CommissioningPlan *plan, QString *problem,
                      const QList<QHostAddress> &pcAddresses = {});

    const QVector<PlannedDevice> &devices() const { return rows; }
    bool isEmpty() const { return rows.isEmpty(); }

    // The row of the device with this MAC text: its own row when the plan
    // names its MAC, else the MAC-less row it was given before, else the next
    // MAC-less row no device has taken yet, which it then keeps; nullptr when
    // none is left.
    const PlannedDevice *assign(const QString &mac);
    // The row the device has (its own, or the one assign() gave it), without
    // giving it one; nullptr when it has none.
    const PlannedDevice *rowOf(const QString &mac) const;
    // The MAC text of the listed device that holds row index (as it was given
    // to assign(), or the row's own MAC); empty while no device holds it.
    QString holderOf(int index) const;

private:
    static QString normalisedMac(const QString &mac);
    // The header row: what is wrong with it, empty when nothing; separator
    // becomes the one it uses.
    static QString readHeader(const QString &line, QChar *separator);
    // A device row's checked cells into device: what is wrong, empty when nothing.
    static QString readDevice(const QStringList &cells, const QList<QHostAddress> &pcAddresses, PlannedDevice *device);
    // Takes the row unless its MAC or IP address is planned already (lineOfIp:
    // the line of every planned IP address); what is wrong, empty when taken.
    QString addRow(const PlannedDevice &device, QHash<QString, int> *lineOfIp);

    QVector<PlannedDevice> rows;
    // Normalised MAC text to the index of its row: the rows that name a MAC,
    // and the MAC-less rows that assign() gave away.
    QHash<QString, int> rowByMac;
    // Per row, the MAC text its holder was assigned with.
    QVector<QString> holders;
    int nextFree = 0;
};

#endif // COMMISSIONINGPLAN_H
