#ifndef CONSOLECODEPAGE_H
#define CONSOLECODEPAGE_H

#include <QByteArray>
#include <QString>

// The bytes the command interpreter and the programs it runs read and write:
// they take their input and give their output in the console's code page, the
// one chcp shows. Code pages are taken by number, never by a codec's name,
// which differs from one Qt build to another.
namespace ConsoleCodePage {

// The bytes of text in the code page whose number chcp printed ("850",
// "65001"). False, with bytes untouched, when the number is no code page or
// the code page cannot express every character of the text: no look-alike
// or question mark ever stands in for one.
bool encode(const QString &text, const QByteArray &codePage, QByteArray *bytes);

// The text of bytes in that code page; a byte sequence it does not define
// becomes the replacement character. False, with text untouched, when the
// number is no code page.
bool decode(const QByteArray &bytes, const QByteArray &codePage, QString *text);

} // namespace ConsoleCodePage

#endif // CONSOLECODEPAGE_H
