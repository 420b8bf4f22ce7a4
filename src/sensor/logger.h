#ifndef LOGGER_H
#define LOGGER_H

#include <QIODevice>
#include <QObject>

class QFile;

// Reads and writes one text file at a time, in text mode. Failures are
// reported by return values only.
class Logger : public QObject
{
    Q_OBJECT

public:
    explicit Logger(QObject *parent = nullptr);
    ~Logger() override;

    // Replaces the current file object and opens path with mode | Text.
    bool open(const QString &path, QIODevice::OpenMode mode);
    // open() on the working folder joined with name; ReadWrite creates a missing file.
    bool openInWorkingFolder(const QString &name, QIODevice::OpenMode mode = QIODevice::ReadWrite);
    static bool exists(const QString &name);
    bool clear();
    bool writeLine(const QString &text);
    // The whole file as text in the locale's encoding, as writeLine() writes
    // it; false when it holds bytes that encoding cannot decode.
    bool readAll(QString *text);
    bool close();
    bool rename(const QString &newName);

private:
    QFile *file = nullptr;
};

#endif // LOGGER_H
