#ifndef CLIOUTPUT_H
#define CLIOUTPUT_H

#include <QJsonObject>
#include <QObject>
#include <QString>

class QIODevice;

// miralto-cli's output: results on one stream (standard output), one line
// each; messages on the other (standard error) with the window's prefixes.
// With JSON, each line is one compact JSON object in UTF-8. Every line is
// flushed at once, so that a script reading a pipe sees a device when it is
// found. Texts reach a terminal as ConsoleText writes them.
class CliOutput : public QObject
{
    Q_OBJECT

public:
    CliOutput(bool json, QIODevice *results, QIODevice *messages, QObject *parent = nullptr);

    // An interface as the window's interface box lists it.
    void interfaceName(const QString &name);
    // A device as a scan finds it.
    void device(const QString &mac, const QString &ip);
    // Parameters read from a device ("read") or written to it ("written").
    void parameters(const QString &event, const QString &mac, const QString &ip, const QString &mask,
                    const QString &gateway);
    // A device's parameters after its reboot: verified, or a mismatch with
    // what it reports (detail).
    void verification(const QString &mac, bool matches, const QString &detail);
    // A device a search found whose parameters were not read, and why.
    void notRead(const QString &event, const QString &mac, const QString &ip, const QString &reason);
    // A device that could not be commissioned, and why.
    void failure(const QString &mac, const QString &reason);
    // Whether an error was told since the output was made.
    bool errorTold() const { return errors > 0; }

public slots:
    // The messages of the Controller and the program itself (MessageLevel).
    void messageFromLowerLayer(int level, const QString &text);

private:
    void result(const QJsonObject &object, const QString &text);
    static void writeJsonLine(QIODevice *device, const QJsonObject &object);

    bool json;
    QIODevice *results;
    QIODevice *messages;
    int errors = 0;
};

#endif // CLIOUTPUT_H
