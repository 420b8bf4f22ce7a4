/*
 * Converts text to and from the bytes of a console code page whose number arrives as text. Both
 * public functions first pass that number through codePageNumber(), then hand it to encodeIn() or
 * decodeFrom(), which use the Windows helpers or, elsewhere, a Qt codec. The output is written
 * only once the conversion has succeeded, so after a false the caller's value is unchanged.
 */
#include "consolecodepage.h"

#ifdef Q_OS_WIN
#include "win32/consolecodepage.h"
#else
#include <QTextCodec>
#endif

namespace {

const unsigned int highestCodePage = 65535;
// Windows reads 0 to 3 as "the system's code page" of one kind or another;
// chcp never prints them.
const unsigned int firstRealCodePage = 4;

bool codePageNumber(const QByteArray &codePage, unsigned int *number)
{
    bool isNumber = false;
    *number = codePage.toUInt(&isNumber);
    // Text that is no number leaves 0 in number and gives false.
    return isNumber && *number >= firstRealCodePage && *number <= highestCodePage;
}

#ifdef Q_OS_WIN
bool encodeIn(unsigned int codePage, const QString &text, QByteArray *bytes)
{
    std::string encoded;
    // wchar_t has 16 bits on Windows, so the UTF-16 units can be passed as they are.
    if (!win32::encodeInCodePage(codePage, reinterpret_cast<const wchar_t *>(text.utf16()), text.size(), &encoded))
        return false;
    *bytes = QByteArray::fromStdString(encoded);
    return true;
}

bool decodeFrom(unsigned int codePage, const QByteArray &bytes, QString *text)
{
    std::wstring decoded;
    if (!win32::decodeFromCodePage(codePage, bytes.constData(), bytes.size(), &decoded))
        return false;
    *text = QString::fromWCharArray(decoded.data(), static_cast<int>(decoded.size()));
    return true;
}
#else
const unsigned int utf8CodePage = 65001;

// The stand-ins speak UTF-8 (65001); Qt knows the other Windows code pages as cpN.
QTextCodec *codecFor(unsigned int codePage)
{
    // 850 becomes "cp850"; a name Qt has no codec for gives null, which both callers check.
    return QTextCodec::codecForName(codePage == utf8CodePage ? QByteArray("UTF-8")
                                                             : "cp" + QByteArray::number(codePage));
}

bool encodeIn(unsigned int codePage, const QString &text, QByteArray *bytes)
{
    QTextCodec *codec = codecFor(codePage);
    if (!codec)
        return false;
    // IgnoreHeader keeps a byte order mark out of the bytes; the state also counts what the codec
    // could not convert.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QByteArray encoded = codec->fromUnicode(text.constData(), text.size(), &state);
    // Refuses text with characters the code page lacks, or ending in half a surrogate pair,
    // instead of passing on substitutes.
    if (state.invalidChars != 0 || state.remainingChars != 0)
        return false;
    *bytes = encoded;
    return true;
}

bool decodeFrom(unsigned int codePage, const QByteArray &bytes, QString *text)
{
    QTextCodec *codec = codecFor(codePage);
    if (!codec)
        return false;
    *text = codec->toUnicode(bytes);
    return true;
}
#endif

} // namespace

bool ConsoleCodePage::encode(const QString &text, const QByteArray &codePage, QByteArray *bytes)
{
    unsigned int number = 0;
    // The order matters: number is set and checked before encodeIn() gets it.
    return codePageNumber(codePage, &number) && encodeIn(number, text, bytes);
}

bool ConsoleCodePage::decode(const QByteArray &bytes, const QByteArray &codePage, QString *text)
{
    unsigned int number = 0;
    return codePageNumber(codePage, &number) && decodeFrom(number, bytes, text);
}
