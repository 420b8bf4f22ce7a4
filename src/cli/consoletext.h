#ifndef CONSOLETEXT_H
#define CONSOLETEXT_H

#include <QString>

class QIODevice;

// How miralto-cli's texts reach a terminal. A Windows console shows bytes in
// its own code page (850 on a German PC), not in the ANSI one (1252) that
// Qt's local encoding is there.
namespace ConsoleText {

enum class Encoding {
    Console, // what a person reads: in the console's code page
    Utf8 // what a program reads (JSON): UTF-8 wherever it goes
};

// Writes text and flushes it. On a Windows console as UTF-16 text, whatever
// the encoding; elsewhere as bytes: Console in the console's code page on
// Windows and in the locale's encoding on other systems.
void write(QIODevice *device, const QString &text, Encoding encoding = Encoding::Console);

} // namespace ConsoleText

#endif // CONSOLETEXT_H
