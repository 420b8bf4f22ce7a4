/*
 * Strict readers for IPv4 and MAC address texts, each a single pass that stops at the first
 * character out of place.
 */
#include "addresstext.h"

namespace {

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

bool AddressText::parseDottedQuad(const QString &text, quint32 *value)
{
    quint32 address = 0;
    int groups = 0;
    int digits = 0;
    quint32 group = 0;
    for (int i = 0; i <= text.size(); ++i) {
        // The extra turn at i == text.size() closes the last group, which no dot follows; "1.2.3."
        // fails there with digits at 0.
        if (i == text.size() || text.at(i) == QLatin1Char('.')) {
            if (digits == 0 || groups == 4)
                return false;
            address = (address << 8) | group;
            ++groups;
            digits = 0;
            group = 0;
            continue;
        }
        const QChar c = text.at(i);
        // A second digit after a leading 0 is refused, so "0" passes and "01" does not.
        if (c < QLatin1Char('0') || c > QLatin1Char('9') || (digits == 1 && group == 0) || digits == 3)
            return false;
        group = group * 10 + static_cast<quint32>(c.unicode() - '0');
        ++digits;
        if (group > 255)
            return false;
    }
    if (groups != 4)
        return false;
    if (value)
        *value = address;
    return true;
}

bool AddressText::isMacText(const QString &text)
{
    if (text.size() != 17)
        return false;
    for (int i = 0; i < text.size(); ++i) {
        // Colons belong at indexes 2, 5, 8, 11 and 14.
        if (i % 3 == 2 ? text.at(i) != QLatin1Char(':') : !isHexDigit(text.at(i)))
            return false;
    }
    return true;
}
