// config.xml as the MAC prefix filter reads it.
// Property: the filter is empty, or made of groups such as
// ((ether[6:1]==0x00&&ether[7:1]==0x11)||(ether[6:1]==0xb4)), one per usable
// <macfilter> element, each comparing one to six leading bytes of the source
// address with a byte in two hexadecimal digits.
#include "fuzzcheck.h"
#include "fuzzqt.h"
#include "macfilter.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray config = fuzzBytes(data, size);
    const QByteArray filter = macFilterFromConfig(config);
    if (filter.isEmpty())
        return 0;
    static const QRegularExpression shape(QStringLiteral(
            R"(^\((\(ether\[6:1\]==0x[0-9A-Fa-f]{2}(&&ether\[(7|8|9|10|11):1\]==0x[0-9A-Fa-f]{2}){0,5}\))"
            R"((\|\|\(ether\[6:1\]==0x[0-9A-Fa-f]{2}(&&ether\[(7|8|9|10|11):1\]==0x[0-9A-Fa-f]{2}){0,5}\))*)\)$)"));
    fuzzCheck(shape.match(QString::fromLatin1(filter)).hasMatch(), "the filter has the documented shape");
    return 0;
}
