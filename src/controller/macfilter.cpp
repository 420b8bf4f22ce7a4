#include "macfilter.h"

#include <QList>

QByteArray macFilterFromConfig(const QByteArray &content)
{
    static const QByteArray openTag("<macfilter>");
    static const QByteArray closeTag("</macfilter>");

    QByteArray output("(");
    int openAt = content.indexOf(openTag);
    while (openAt >= 0) {
        const int start = openAt + openTag.size();
        const int end = content.indexOf(closeTag, start);
        if (end >= 0) {
            const QList<QByteArray> fields = content.mid(start, end - start).split(':');
            if (!fields.constFirst().isEmpty() && fields.size() <= 6) {
                output += '(';
                for (int i = 0; i < fields.size(); ++i)
                    output += "ether[" + QByteArray::number(6 + i) + ":1]==0x" + fields.at(i) + "&&";
                output.chop(2);
                output += ")||";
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
