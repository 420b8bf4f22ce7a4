#ifndef ADDRESSTEXT_H
#define ADDRESSTEXT_H

#include <QString>
#include <QtGlobal>

// The address texts every layer reads from outside (capture lines, the
// technician's fields, device records, netsh scripts), read one way only.
namespace AddressText {

// Four decimal numbers from 0 to 255 joined by dots, without blanks, signs or
// leading zeros (which some programs read as octal); value, when given, gets
// the address with its first number in the highest byte.
bool parseDottedQuad(const QString &text, quint32 *value = nullptr);

// Six two-digit hexadecimal groups joined by ":", as the capture program
// prints a MAC address.
bool isMacText(const QString &text);

// An ASCII decimal digit, as the address texts and the programs' outputs write
// numbers (never another script's digits).
inline bool isDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace AddressText

#endif // ADDRESSTEXT_H
