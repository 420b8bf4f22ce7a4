#ifndef DEVICERECORD_H
#define DEVICERECORD_H

#include "ipparameters.h"

#include <QCoreApplication>
#include <QString>

// A device's files in the working folder, named after its MAC: the record of
// its parameters ("<MAC>.log"), the record from before the last change
// ("<MAC>.bak") and the outcomes of its verifications ("<MAC>.verify").
class DeviceRecord
{
    Q_DECLARE_TR_FUNCTIONS(DeviceRecord)

public:
    static const QString logExtension;
    static const QString backupExtension;

    explicit DeviceRecord(const QString &mac)
        : mac(mac)
    { }

    // Name of the device's file with this extension, or an empty text when
    // the MAC text is not one that may name a file.
    QString fileName(const QString &extension) const;
    // Replaces the record with parameters.
    void write(const IpParameters &parameters) const;
    // Replaces the record with parameters after moving it to the backup; a
    // record that cannot be backed up stays as it is.
    void writeChange(const IpParameters &parameters) const;
    // The parameters of the file with this extension, when it holds a usable
    // record of this device.
    bool read(const QString &extension, IpParameters *recorded) const;
    // Appends one line to the verification file: the time (UTC), the MAC, the
    // outcome and what it rests on. False when the line could not be written.
    bool logVerification(const QString &outcome, const QString &details) const;

    // Why the device's records cannot be kept in the working folder; empty
    // when they can.
    static QString workingFolderProblem();

private:
    void writeFile(const QString &fileName, const IpParameters &parameters) const;

    QString mac;
};

#endif // DEVICERECORD_H
