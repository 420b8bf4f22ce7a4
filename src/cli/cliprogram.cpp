/*
 * Parses the arguments, answers help, version and usage errors at once, and otherwise runs one
 * command in a local event loop until it reports its exit status. The lock, the command and the
 * Ctrl-C watcher are locals of run(), so they last until the loop has ended.
 */
#include "cliprogram.h"

#include "cliarguments.h"
#include "clicommand.h"
#include "clioutput.h"
#include "consoletext.h"
#include "interruption.h"
#include "messages.h"
#include "workingfolderlock.h"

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
        ConsoleText::write(results, text);
        return CliSucceeded;
    case CliArguments::Usage:
        ConsoleText::write(messages, text + QLatin1Char('\n'));
        return CliUsage;
    case CliArguments::Run:
        break;
    }
    CliOutput output(request.json, results, messages);
    // Listing the interfaces leaves the working folder alone; every other
    // command may run or write its restore.txt.
    WorkingFolderLock folderLock;
    QString refusal;
    if (request.command != CliRequest::Interfaces && !folderLock.take(&refusal)) {
        // Told through output, so that with JSON the refusal is a JSON line as well.
        output.messageFromLowerLayer(MessageError, refusal);
        return CliFailed;
    }
    CliCommand command(request, &output);
    Interruption interruption;
    QObject::connect(&interruption, &Interruption::interrupted, &command, &CliCommand::interrupt);
    int status = CliFailed;
    QEventLoop loop;
    QObject::connect(&command, &CliCommand::finished, &loop, [&status, &loop](int ended) {
        status = ended;
        loop.quit();
    });
    // Started from inside the loop: quit() does nothing before exec(), so a command that finished
    // at once would otherwise leave the loop waiting for ever.
    QTimer::singleShot(0, &command, &CliCommand::start);
    loop.exec();
    return status;
}
