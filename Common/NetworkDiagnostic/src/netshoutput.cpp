#include "netshoutput.h"

namespace {

const int maxCodePageDigits = 15;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool NetshOutput::parseCodePage(const QByteArray &output, QByteArray *codePage)
{
    const int echo = output.indexOf("chcp");
    if (echo < 0)
        return false;
    int start = echo;
    while (start < output.size() && !isDigit(output.at(start)))
        ++start;
    int end = start;
    while (end < output.size() && end - start < maxCodePageDigits && isDigit(output.at(end)))
        ++end;
    *codePage = output.mid(start, end - start);
    return true;
}

// The name is matched with its closing quote, and dhcp is looked for after it,
// so that neither a longer name that begins with this one nor a name holding
// "dhcp" decides.
bool NetshOutput::dumpShowsDhcp(const QByteArray &dump, const QString &name)
{
    const QByteArray quotedName = "name=\"" + name.toUtf8() + '"';
    const int found = dump.indexOf(quotedName);
    if (found < 0)
        return true;
    const int afterName = found + quotedName.size();
    const int lineEnd = dump.indexOf('\n', afterName);
    const int dhcp = dump.indexOf("dhcp", afterName);
    return dhcp >= 0 && (lineEnd < 0 || dhcp < lineEnd);
}
