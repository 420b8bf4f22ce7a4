#include "deviceentry.h"

#include <QStringBuilder>

QString deviceEntryText(int number, const QString &mac, const QString &ip)
{
    // Built in one allocation: an entry is made for every announcement.
    return QString::number(number) % QLatin1String(" - MAC ") % mac % QLatin1String(" - IP ") % ip;
}

bool deviceEntryNumber(const QString &text, int *number)
{
    bool ok = false;
    const int found = text.section(QLatin1Char(' '), 0, 0).toInt(&ok, 10);
    if (ok)
        *number = found;
    return ok;
}
