/*
 * The reporting calls each build two forms of one record, a JSON object and a plain text line, and
 * result() writes the one that the json flag selects. Messages take their own path through
 * messageFromLowerLayer(), which also keeps the error count behind errorTold(). Both paths end in
 * ConsoleText::write. The two devices are kept as plain pointers and are not deleted here, so they
 * must outlive this object.
 */
#include "clioutput.h"

#include "consoletext.h"
#include "messages.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QJsonDocument>

CliOutput::CliOutput(bool json, QIODevice *results, QIODevice *messages, QObject *parent)
    : QObject(parent)
    , json(json)
    , results(results)
    , messages(messages)
{ }

void CliOutput::interfaceName(const QString &name)
{
    result({{QStringLiteral("event"), QStringLiteral("interface")}, {QStringLiteral("name"), name}}, name);
}

void CliOutput::device(const QString &mac, const QString &ip)
{
    result({{QStringLiteral("event"), QStringLiteral("device")},
            {QStringLiteral("mac"), mac},
            {QStringLiteral("ip"), ip}},
           mac + QLatin1Char(' ') + ip);
}

void CliOutput::parameters(const QString &event, const QString &mac, const QString &ip, const QString &mask,
                           const QString &gateway)
{
    // The event name reaches only the JSON form: in plain text, "read" and "written" give the same
    // four blank-separated fields.
    result({{QStringLiteral("event"), event},
            {QStringLiteral("mac"), mac},
            {QStringLiteral("ip"), ip},
            {QStringLiteral("mask"), mask},
            {QStringLiteral("gateway"), gateway}},
           QStringList {mac, ip, mask, gateway}.join(QLatin1Char(' ')));
}

void CliOutput::verification(const QString &mac, bool matches, const QString &detail)
{
    // matches goes in as a JSON boolean, not as a text. The detail is in the object in both cases,
    // while the plain line shows it only for a mismatch.
    result({{QStringLiteral("event"), QStringLiteral("verified")},
            {QStringLiteral("mac"), mac},
            {QStringLiteral("matches"), matches},
            {QStringLiteral("detail"), detail}},
           matches ? mac + QLatin1String(" verified") : mac + QLatin1String(" mismatch: ") + detail);
}

void CliOutput::notRead(const QString &event, const QString &mac, const QString &ip, const QString &reason)
{
    // Only the plain text is translated; keys and event names stay the same in every language, so
    // a script can rely on them.
    result({{QStringLiteral("event"), event},
            {QStringLiteral("mac"), mac},
            {QStringLiteral("ip"), ip},
            {QStringLiteral("reason"), reason}},
           QStringList {mac, ip, tr("not read: %1").arg(reason)}.join(QLatin1Char(' ')));
}

void CliOutput::failure(const QString &mac, const QString &reason)
{
    result({{QStringLiteral("event"), QStringLiteral("failed")},
            {QStringLiteral("mac"), mac},
            {QStringLiteral("reason"), reason}},
           mac + QLatin1String(" failed: ") + reason);
}

// A message reads as in the window's box.
void CliOutput::messageFromLowerLayer(int level, const QString &text)
{
    QString name;
    switch (level) {
    case MessageError:
        // Counted in both output forms; warnings and infos leave errorTold() as it was.
        ++errors;
        name = QStringLiteral("error");
        break;
    case MessageWarning:
        name = QStringLiteral("warning");
        break;
    // Any level other than error and warning is told as info.
    default:
        name = QStringLiteral("info");
        break;
    }
    if (json) {
        const QJsonObject object {{QStringLiteral("event"), QStringLiteral("message")},
                                  {QStringLiteral("level"), name},
                                  {QStringLiteral("text"), text}};
        writeJsonLine(messages, object);
    } else {
        ConsoleText::write(messages, messagePrefix(level) + text + QLatin1Char('\n'));
    }
}

void CliOutput::result(const QJsonObject &object, const QString &text)
{
    if (json)
        writeJsonLine(results, object);
    else
        ConsoleText::write(results, text + QLatin1Char('\n'));
}

void CliOutput::writeJsonLine(QIODevice *device, const QJsonObject &object)
{
    // Compact JSON has no line breaks of its own and escapes those inside strings, so the one
    // appended below ends the record and a reader can split the stream by lines.
    const QString line = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    ConsoleText::write(device, line + QLatin1Char('\n'), ConsoleText::Encoding::Utf8);
}
