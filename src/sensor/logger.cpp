/*
 * Holds one QFile that open() replaces and the writing, reading, closing and renaming methods
 * share; before the first open() they return false. Bare names resolve against the process's
 * current directory at each call.
 */
#include "logger.h"

#include <QDir>
#include <QFile>
#include <QTextCodec>
#include <QTextStream>

namespace {

QString workingFolderPath(const QString &name)
{
    return QDir::currentPath() + QLatin1Char('/') + name;
}

} // namespace

Logger::Logger(QObject *parent)
    : QObject(parent)
{ }

Logger::~Logger()
{
    // The QFile is a child of this object, so QObject deletes it.
    if (file)
        file->close();
}

bool Logger::open(const QString &path, QIODevice::OpenMode mode)
{
    if (file) {
        file->close();
        delete file;
    }
    // Kept even when opening fails: a non-null file need not be open.
    file = new QFile(path, this);
    return file->open(mode | QIODevice::Text);
}

bool Logger::openInWorkingFolder(const QString &name, QIODevice::OpenMode mode)
{
    return open(workingFolderPath(name), mode);
}

bool Logger::exists(const QString &name)
{
    return QFile::exists(workingFolderPath(name));
}

bool Logger::clear()
{
    return file && file->resize(0);
}

bool Logger::writeLine(const QString &text)
{
    if (!file)
        return false;
    QTextStream stream(file);
    stream << text << '\n';
    // The stream buffers text, so a failed write shows in status() only after flushing.
    stream.flush();
    return stream.status() == QTextStream::Ok;
}

bool Logger::readAll(QString *text)
{
    if (!file || !text)
        return false;
    // Strict: a stream decoder would silently drop a cut-off last character.
    const QByteArray bytes = file->readAll();
    QTextCodec::ConverterState state;
    const QString decoded = QTextCodec::codecForLocale()->toUnicode(bytes.constData(), bytes.size(), &state);
    // In UTF-8, a file ending in a lone C3 byte leaves remainingChars at 1; *text then stays
    // untouched.
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return false;
    *text = decoded;
    return true;
}

bool Logger::close()
{
    if (!file)
        return false;
    // The object survives, so rename() still works after close().
    file->close();
    return true;
}

bool Logger::rename(const QString &newName)
{
    if (!file)
        return false;
    const QString newPath = workingFolderPath(newName);
    // QFile::rename() does not overwrite an existing target.
    if (QFile::exists(newPath))
        QFile::remove(newPath);
    return file->rename(newPath);
}
