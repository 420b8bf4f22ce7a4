#include "macfilter.h"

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

// Kept on purpose: see docs/architecture.md.
QByteArray macFilterFromConfig(const QByteArray &config, QList<QByteArray> *leftOut)
{
    static const QByteArray openTag("<macfilter>");
    static const QByteArray closeTag("</macfilter>");

    const QByteArray content = withoutComments(config);
    QByteArray output("(");
    int openAt = content.indexOf(openTag);
    while (openAt >= 0) {
        const int start = openAt + openTag.size();
        const int end = content.indexOf(closeTag, start);
        if (end >= 0) {
            // Blanks and line breaks around the prefix are layout, not part of it.
            const QByteArray element = content.mid(start, end - start).trimmed();
            const QList<QByteArray> fields = element.split(':');
            if (fields.size() <= 6 && std::all_of(fields.cbegin(), fields.cend(), isByteText)) {
                output += '(';
                for (int i = 0; i < fields.size(); ++i)
                    output += "ether[" + QByteArray::number(6 + i) + ":1]==0x" + fields.at(i) + "&&";
                output.chop(2);
                output += ")||";
            } else if (leftOut) {
                leftOut->append(element);
            }
        }
        openAt = content.indexOf(openTag, start);
    }
    if (output.size() < 2)
        return QByteArray();
    output.chop(2);
    output += ')';
    return output;
}
