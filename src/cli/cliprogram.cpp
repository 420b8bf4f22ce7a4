#include "cliprogram.h"

#include "cliarguments.h"
#include "clicommand.h"
#include "clioutput.h"
#include "interruption.h"

#include <QEventLoop>
#include <QIODevice>
#include <QTimer>

int CliProgram::run(const QStringList &arguments, QIODevice *results, QIODevice *messages)
{
    CliRequest request;
    QString text;
    switch (CliArguments::parse(arguments, &request, &text)) {
    case CliArguments::Help:
    case CliArguments::Version:
        results->write(text.toLocal8Bit());
        return CliSucceeded;
    case CliArguments::Usage:
        messages->write(text.toLocal8Bit() + '\n');
        return CliUsage;
    case CliArguments::Run:
        break;
    }
    CliOutput output(request.json, results, messages);
    CliCommand command(request, &output);
    Interruption interruption;
    QObject::connect(&interruption, &Interruption::interrupted, &command, &CliCommand::interrupt);
    int status = CliFailed;
    QEventLoop loop;
    QObject::connect(&command, &CliCommand::finished, &loop, [&status, &loop](int ended) {
        status = ended;
        loop.quit();
    });
    QTimer::singleShot(0, &command, &CliCommand::start);
    loop.exec();
    return status;
}
