/*
 * Stores a device's parameters as one line of space-separated text and reads them back through
 * Logger. Each device file is reached through fileName, and an empty name ends the call before a
 * file is opened. A change moves the present record to the backup first and only then writes the
 * new one, while reading hands values out only after the MAC and the addresses have been checked.
 * The object holds nothing but the MAC, so each call opens and closes its own Logger.
 */
#include "devicerecord.h"

#include "logger.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryFile>

const QString DeviceRecord::logExtension = QStringLiteral(".log");
const QString DeviceRecord::backupExtension = QStringLiteral(".bak");

namespace {
const QString verificationExtension = QStringLiteral(".verify");
}

QString DeviceRecord::fileName(const QString &extension) const
{
    // Only hexadecimal digits may reach the file name: a MAC text from a
    // hand-made file must not point outside the working folder.
    static const QRegularExpression macText(QStringLiteral("^[0-9A-Fa-f:]+$"));
    // The letter case is kept: "00:1a:2B" with ".log" becomes "001a2B.log". A text of colons alone
    // passes the pattern, so the empty base is tested separately.
    QString base = mac;
    base.remove(QLatin1Char(':'));
    if (base.isEmpty() || !macText.match(mac).hasMatch())
        return QString();
    return base + extension;
}

void DeviceRecord::writeFile(const QString &name, const IpParameters &parameters) const
{
    Logger logger;
    if (!logger.openInWorkingFolder(name))
        return;
    logger.clear();
    const QLatin1Char space(' ');
    // Kept on purpose: see docs/architecture.md.
    logger.writeLine(mac + space + parameters.ip.toString() + space + parameters.mask.toString() + space +
                     parameters.gateway.toString() + space + QLatin1String("\r\n"));
    logger.close();
}

void DeviceRecord::write(const IpParameters &parameters) const
{
    const QString name = fileName(logExtension);
    if (!name.isEmpty())
        writeFile(name, parameters);
}

// With no record yet there is nothing to back up: the new one is written and an existing backup
// stays untouched.
void DeviceRecord::writeChange(const IpParameters &parameters) const
{
    const QString name = fileName(logExtension);
    if (name.isEmpty())
        return;
    if (Logger::exists(name)) {
        Logger logger;
        logger.openInWorkingFolder(name, QIODevice::ReadOnly);
        const bool backedUp = logger.rename(fileName(backupExtension));
        logger.close();
        // Without a backup the present record is the only copy of the
        // parameters before the change: keep it rather than the new ones.
        if (!backedUp) {
            qDebug() << "[SENSOR] Backup failed, device log file kept:" << name;
            return;
        }
    }
    writeFile(name, parameters);
}

bool DeviceRecord::read(const QString &extension, IpParameters *recorded) const
{
    const QString name = fileName(extension);
    Logger logger;
    if (name.isEmpty() || !Logger::exists(name) || !logger.openInWorkingFolder(name, QIODevice::ReadOnly))
        return false;

    QString record;
    const bool readable = logger.readAll(&record);
    logger.close();
    if (!readable)
        return false;
    // The space written before the line end keeps that line end out of the gateway text: "MAC ip
    // mask gateway \r\n" splits so that part 3 is the bare gateway.
    const QStringList parts = record.split(QLatin1Char(' '));
    // The size test guards at(3). The MAC must match in letter case too. The empty list skips the
    // comparison with the PC's own addresses, and recorded is set only when parse finds no
    // problem.
    return parts.size() > 3 && parts.at(0) == mac &&
            IpParameters::parse(parts.at(1), parts.at(2), parts.at(3), {}, recorded, IpParameters::Origin::Reported)
                    .isEmpty();
}

bool DeviceRecord::logVerification(const QString &outcome, const QString &details) const
{
    const QString name = fileName(verificationExtension);
    Logger logger;
    if (name.isEmpty() || !logger.openInWorkingFolder(name, QIODevice::Append))
        return false;
    const QLatin1Char space(' ');
    const bool logged = logger.writeLine(QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + space + mac + space +
                                         outcome + space + details);
    logger.close();
    return logged;
}

QString DeviceRecord::workingFolderProblem()
{
    // Creating a real file tests the folder itself instead of its permission flags; Qt replaces
    // XXXXXX with a unique part and removes the file when probe goes out of scope.
    QTemporaryFile probe(QDir::currentPath() + QLatin1String("/miralto-XXXXXX.probe"));
    if (probe.open())
        return QString();
    return tr("The working folder %1 cannot be written, so the device's records could not be kept: nothing "
              "was changed. Start Miralto from a folder you may write to.")
            .arg(QDir::toNativeSeparators(QDir::currentPath()));
}
