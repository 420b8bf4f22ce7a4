/*
 * Sends a text out at once, as characters to a Windows console or else as bytes in the wanted
 * encoding. The byte path also serves devices that are no files.
 */
#include "consoletext.h"

#include <QFileDevice>
#include <QIODevice>

#ifdef Q_OS_WIN
#include "win32/console.h"
#endif

namespace {

QByteArray bytesFor(const QString &text, ConsoleText::Encoding encoding)
{
    if (encoding == ConsoleText::Encoding::Utf8)
        return text.toUtf8();
#ifdef Q_OS_WIN
    return QByteArray::fromStdString(win32::consoleCodePageBytes(text.toStdWString()));
#else
    return text.toLocal8Bit();
#endif
}

} // namespace

void ConsoleText::write(QIODevice *device, const QString &text, Encoding encoding)
{
    auto *file = qobject_cast<QFileDevice *>(device);
#ifdef Q_OS_WIN
    // Flushed first, since writeConsole goes past the file's buffer and would overtake bytes still
    // waiting in it.
    if (file && file->flush() && win32::writeConsole(file->handle(), text.toStdWString()))
        return;
#endif
    device->write(bytesFor(text, encoding));
    // A file device on standard output or error buffers until told.
    if (file)
        file->flush();
}
