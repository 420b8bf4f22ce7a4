#ifndef TESTFILES_H
#define TESTFILES_H

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// The files the tests write and read back, and the working folder where the
// program keeps them.

// Makes a fresh temporary folder the process's working folder, where the
// device log files go, and returns to the previous one when it goes.
class ScopedWorkingFolder
{
public:
    ScopedWorkingFolder();
    ~ScopedWorkingFolder();
    ScopedWorkingFolder(const ScopedWorkingFolder &) = delete;
    ScopedWorkingFolder &operator=(const ScopedWorkingFolder &) = delete;

    bool isValid() const;
    QString path() const;

private:
    QTemporaryDir folder;
    QString previous;
    bool entered = false;
};

// Writes the whole content, replacing the file's; false when it cannot.
bool writeFile(const QString &path, const QByteArray &content);
// The file's bytes as they lie on disk; empty when it cannot be read.
QByteArray readFile(const QString &path);
// The whole content of a file as it lies on disk, or "<missing>" when it
// cannot be read (which no content of the tests' files is).
QByteArray fileContent(const QString &path);
// Bytes of a stored device log record: its own CR LF, then the line feed that
// the line writer adds, every line feed stored as this platform's line end.
QByteArray storedRecord(const QString &text);

#endif // TESTFILES_H
