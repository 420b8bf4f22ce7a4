#ifndef DEVICEENTRY_H
#define DEVICEENTRY_H

#include <QString>

// The device list's entry text, "N - MAC m - IP a" and any marks after it.
// Its leading number N is the entry's identity, which the main window and the
// Controller share: both read it back from the text with deviceEntryNumber.

QString deviceEntryText(int number, const QString &mac, const QString &ip);

// The number in front of the first blank of an entry text; false when the text
// does not begin with one. It may have several digits: "12 - ..." is entry 12,
// never entry 1.
bool deviceEntryNumber(const QString &text, int *number);

// The MAC text and the address of an entry text; false when it holds no
// " - MAC " and " - IP " part.
bool deviceEntryAddresses(const QString &text, QString *mac, QString *ip);

#endif // DEVICEENTRY_H
