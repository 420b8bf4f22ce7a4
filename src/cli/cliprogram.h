#ifndef CLIPROGRAM_H
#define CLIPROGRAM_H

#include <QCoreApplication>
#include <QStringList>

class QIODevice;

// miralto-cli from its arguments to its exit status: help and usage, the
// diagnostics, Ctrl-C, and the command in an event loop of its own.
class CliProgram
{
    Q_DECLARE_TR_FUNCTIONS(CliProgram)

public:
    // arguments start with the program's name; results and messages are
    // standard output and standard error. Needs a QCoreApplication.
    static int run(const QStringList &arguments, QIODevice *results, QIODevice *messages);
};

#endif // CLIPROGRAM_H
