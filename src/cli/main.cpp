#include "cliprogram.h"
#include "consoletext.h"
#include "interruption.h"
#include "translations.h"
#include "workingfolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

#include <algorithm>

int main(int argc, char *argv[])
{
    // Before any thread starts, so that every thread and every program started
    // later leaves Ctrl-C to the program's event loop.
    Interruption::prepare();
    // The libraries' diagnostics would bury the results: --verbose (or
    // QT_LOGGING_RULES, which comes after these rules) brings them back.
    if (!std::any_of(argv, argv + argc, [](const char *argument) { return qstrcmp(argument, "--verbose") == 0; }))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(MIRALTO_VERSION));

    installTranslations(&application);

    QFile results;
    QFile messages;
    if (!results.open(stdout, QIODevice::WriteOnly) || !messages.open(stderr, QIODevice::WriteOnly))
        return 1;
    QString refusal;
    if (!WorkingFolder::enter(&refusal)) {
        ConsoleText::write(&messages, refusal + QLatin1Char('\n'));
        return 1;
    }
    return CliProgram::run(QCoreApplication::arguments(), &results, &messages);
}
