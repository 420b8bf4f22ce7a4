#ifndef READFILE_H
#define READFILE_H

#include <QByteArray>
#include <QFile>
#include <QString>

// The file's bytes as they lie on disk; empty when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

#endif // READFILE_H
