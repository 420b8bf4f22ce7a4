/*
 * Picks single facts out of the text of console runs and restore scripts by plain byte searches,
 * with no state between calls. Each search is anchored on a fixed word, an echoed command or a
 * quoted name, and what follows that anchor decides the result. The functions that return values
 * through pointers write them only on success.
 */
#include "netshoutput.h"

#include "addresstext.h"

namespace {

const int maxCodePageDigits = 15;

} // namespace

bool NetshOutput::parseCodePage(const QByteArray &output, QByteArray *codePage)
{
    const int echo = output.indexOf("chcp");
    if (echo < 0)
        return false;
    // Starting at the echo keeps digits in a prompt before it out: "C:\d2>chcp" followed by
    // "Active code page: 850" gives 850.
    int start = echo;
    while (start < output.size() && !AddressText::isDecimalDigit(output.at(start)))
        ++start;
    int end = start;
    while (end < output.size() && end - start < maxCodePageDigits && AddressText::isDecimalDigit(output.at(end)))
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
    // This may find a later line's dhcp, which belongs to another interface, so the position must
    // lie before this line's end; the last line may have none.
    const int dhcp = dump.indexOf("dhcp", afterName);
    return dhcp >= 0 && (lineEnd < 0 || dhcp < lineEnd);
}

QByteArray NetshOutput::commandOutput(const QByteArray &output, const QByteArray &echoed)
{
    const int echo = output.indexOf(echoed);
    const int lineEnd = echo < 0 ? -1 : output.indexOf('\n', echo);
    // An echo without a line feed after it means that nothing was printed yet, hence the empty
    // text.
    QByteArray text = echo < 0 ? output : lineEnd < 0 ? QByteArray() : output.mid(lineEnd + 1);
    // The prompt the interpreter shows when its input ends: a last line ending in ">".
    const int lastLine = text.lastIndexOf('\n') + 1;
    if (text.mid(lastLine).trimmed().endsWith('>'))
        text.truncate(lastLine);
    return text.trimmed();
}

bool NetshOutput::restoredAddress(const QByteArray &script, QByteArray *name, QByteArray *address)
{
    const QByteArray nameStart = "delete address name=\"";
    const int start = script.indexOf(nameStart);
    if (start < 0)
        return false;
    const int nameBegin = start + nameStart.size();
    const int nameEnd = script.indexOf('"', nameBegin);
    const QByteArray addressStart = " addr=";
    if (nameEnd < 0 || script.mid(nameEnd + 1, addressStart.size()) != addressStart)
        return false;
    const int addressBegin = nameEnd + 1 + addressStart.size();
    int addressEnd = addressBegin;
    while (addressEnd < script.size() &&
           (AddressText::isDecimalDigit(script.at(addressEnd)) || script.at(addressEnd) == '.'))
        ++addressEnd;
    if (addressEnd == addressBegin)
        return false;
    *name = script.mid(nameBegin, nameEnd - nameBegin);
    *address = script.mid(addressBegin, addressEnd - addressBegin);
    return true;
}
