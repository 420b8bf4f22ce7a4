#include "macfilter.h"

#include <QStringList>

#include <algorithm>

namespace {

// One byte of a MAC address as config.xml gives it: two hexadecimal digits,
// as the capture prints them (a single digit is a mistyped prefix).
bool isByteText(const QByteArray &field)
{
    if (field.size() != 2)
        return false;
    for (const char c : field) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// The content without its XML comments ("<!--" to the next "-->"; an
// unclosed one runs to the end), so that an element can be switched off by
// commenting it out.
QByteArray withoutComments(const QByteArray &content)
{
    static const QByteArray openComment("<!--");
    static const QByteArray closeComment("-->");
    QByteArray kept;
    int from = 0;
    for (;;) {
        const int openAt = content.indexOf(openComment, from);
        if (openAt < 0) {
            kept += content.mid(from);
            return kept;
        }
        kept += content.mid(from, openAt - from);
        const int closeAt = content.indexOf(closeComment, openAt + openComment.size());
        if (closeAt < 0)
            return kept;
        from = closeAt + closeComment.size();
    }
}

} // namespace

QList<QByteArray> macPrefixesFromConfig(const QByteArray &config, QList<QByteArray> *leftOut)
{
    static const QByteArray openTag("<macfilter>");
    static const QByteArray closeTag("</macfilter>");

    const QByteArray content = withoutComments(config);
    QList<QByteArray> prefixes;
    int openAt = content.indexOf(openTag);
    while (openAt >= 0) {
        const int start = openAt + openTag.size();
        const int end = content.indexOf(closeTag, start);
        if (end >= 0) {
            // Blanks and line breaks around the prefix are layout, not part of it.
            const QByteArray element = content.mid(start, end - start).trimmed();
            const QList<QByteArray> fields = element.split(':');
            if (fields.size() <= 6 && std::all_of(fields.cbegin(), fields.cend(), isByteText))
                prefixes.append(element);
            else if (leftOut)
                leftOut->append(element);
        }
        openAt = content.indexOf(openTag, start);
    }
    return prefixes;
}

// Kept on purpose: see docs/architecture.md.
QByteArray macFilterFromConfig(const QByteArray &config, QList<QByteArray> *leftOut)
{
    const QList<QByteArray> prefixes = macPrefixesFromConfig(config, leftOut);
    if (prefixes.isEmpty())
        return QByteArray();
    QByteArray output("(");
    for (const QByteArray &prefix : prefixes) {
        const QList<QByteArray> fields = prefix.split(':');
        output += '(';
        for (int i = 0; i < fields.size(); ++i)
            output += "ether[" + QByteArray::number(6 + i) + ":1]==0x" + fields.at(i) + "&&";
        output.chop(2);
        output += ")||";
    }
    output.chop(2);
    output += ')';
    return output;
}

bool macPassesPrefixes(const QString &mac, const QList<QByteArray> &prefixes)
{
    if (prefixes.isEmpty())
        return true;
    const QStringList bytes = mac.split(QLatin1Char(':'));
    return std::any_of(prefixes.cbegin(), prefixes.cend(), [&bytes](const QByteArray &prefix) {
        const QList<QByteArray> fields = prefix.split(':');
        if (fields.size() > bytes.size())
            return false;
        for (int i = 0; i < fields.size(); ++i) {
            bool fieldOk = false;
            bool byteOk = false;
            if (fields.at(i).toUInt(&fieldOk, 16) != bytes.at(i).toUInt(&byteOk, 16) || !fieldOk || !byteOk)
                return false;
        }
        return true;
    });
}
