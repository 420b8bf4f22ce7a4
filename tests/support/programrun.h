#ifndef PROGRAMRUN_H
#define PROGRAMRUN_H

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// One run of a stand-in (or any program) to its end, for the stand-ins' tests.
struct ProgramRun
{
    QByteArray output;
    QByteArray errors;
    // -1 when it did not start, did not end within 10 s, or crashed.
    int exitCode = -1;
};

ProgramRun runProgram(const QString &program, const QStringList &arguments, const QByteArray &input = QByteArray(),
                      const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                      const QString &workingFolder = QString());

#endif // PROGRAMRUN_H
