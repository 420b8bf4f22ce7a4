/*
 * Writes and reads back the text of one entry, so a change to its layout has to be made in both
 * readers as well.
 */
#include "deviceentry.h"

#include <QStringBuilder>
#include <QStringList>

QString deviceEntryText(int number, const QString &mac, const QString &ip)
{
    // Built in one allocation: an entry is made for every announcement.
    return QString::number(number) % QLatin1String(" - MAC ") % mac % QLatin1String(" - IP ") % ip;
}

bool deviceEntryNumber(const QString &text, int *number)
{
    bool ok = false;
    const int found = text.section(QLatin1Char(' '), 0, 0).toInt(&ok, 10);
    // On failure the caller's number keeps its old value.
    if (ok)
        *number = found;
    return ok;
}

bool deviceEntryAddresses(const QString &text, QString *mac, QString *ip)
{
    const QLatin1String separator(" - ");
    // Marks become parts of their own: "3 - MAC m - IP a - heard" still yields a alone.
    const QStringList parts = text.split(separator);
    if (parts.size() < 3 || !parts.at(1).startsWith(QLatin1String("MAC ")) ||
        !parts.at(2).startsWith(QLatin1String("IP ")))
        return false;
    *mac = parts.at(1).mid(4);
    *ip = parts.at(2).mid(3);
    return true;
}
