#include "consolecodepage.h"

#ifdef Q_OS_WIN
#include "win32/consolecodepage.h"
#else
#include <QTextCodec>
#endif

namespace {

const unsigned int utf8CodePage = 65001;
const unsigned int highestCodePage = 65535;
// Windows reads 0 to 3 as "the system's code page" of one kind or another;
// chcp never prints them.
const unsigned int firstRealCodePage = 4;

#ifdef Q_OS_WIN
bool encodeIn(unsigned int codePage, const QString &text, QByteArray *bytes)
{
    std::string encoded;
    if (!win32::encodeInCodePage(codePage, reinterpret_cast<const wchar_t *>(text.utf16()), text.size(), &encoded))
        return false;
    *bytes = QByteArray::fromStdString(encoded);
    return true;
}
#else
// The stand-ins speak UTF-8 (65001); Qt knows the other Windows code pages as cpN.
bool encodeIn(unsigned int codePage, const QString &text, QByteArray *bytes)
{
    QTextCodec *codec = QTextCodec::codecForName(codePage == utf8CodePage ? QByteArray("UTF-8")
                                                                          : "cp" + QByteArray::number(codePage));
    if (!codec)
        return false;
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QByteArray encoded = codec->fromUnicode(text.constData(), text.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0)
        return false;
    *bytes = encoded;
    return true;
}
#endif

} // namespace

bool ConsoleCodePage::encode(const QString &text, const QByteArray &codePage, QByteArray *bytes)
{
    bool isNumber = false;
    const unsigned int number = codePage.toUInt(&isNumber);
    if (!isNumber || number < firstRealCodePage || number > highestCodePage)
        return false;
    return encodeIn(number, text, bytes);
}
