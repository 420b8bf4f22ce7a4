/*
 * Switches the process to a temporary working folder and back, and reads, writes and composes the
 * bytes that tests compare.
 */
#include "testfiles.h"

#include <QDir>
#include <QFile>

ScopedWorkingFolder::ScopedWorkingFolder()
    : previous(QDir::currentPath())
{
    entered = folder.isValid() && QDir::setCurrent(folder.path());
}

ScopedWorkingFolder::~ScopedWorkingFolder()
{
    // Runs before folder's own destructor removes the directory, so the process is no longer
    // inside it by then.
    QDir::setCurrent(previous);
}

bool ScopedWorkingFolder::isValid() const
{
    return entered;
}

QString ScopedWorkingFolder::path() const
{
    return folder.path();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

QByteArray storedRecord(const QString &text)
{
#ifdef Q_OS_WIN
    const QByteArray lineEnd("\r\n");
#else
    const QByteArray lineEnd("\n");
#endif
    // For "A" this gives 41 20 0D 0A 0A, and on Windows 41 20 0D 0D 0A 0D 0A.
    return text.toLatin1() + " \r" + lineEnd + lineEnd;
}
