#ifndef CONSOLECODEPAGE_H
#define CONSOLECODEPAGE_H

#include <QByteArray>
#include <QString>

// The bytes the command interpreter reads: it takes its input in the console's
// code page, the one chcp shows.
namespace ConsoleCodePage {

// The bytes of text in the code page whose number chcp printed ("850",
// "65001"). False, with bytes untouched, when the number is no code page or
// the code page cannot express every character of the text: no look-alike
// or question mark ever stands in for one.
bool encode(const QString &text, const QByteArray &codePage, QByteArray *bytes);

} // namespace ConsoleCodePage

#endif // CONSOLECODEPAGE_H
