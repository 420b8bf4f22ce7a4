/*
 * Runs one program to its end with input as its whole stdin, and collects its output only once it
 * has finished.
 */
#include "programrun.h"

#include <QProcess>

ProgramRun runProgram(const QString &program, const QStringList &arguments, const QByteArray &input,
                      const QProcessEnvironment &environment, const QString &workingFolder)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForStarted(5000))
        return run;
    process.write(input);
    // A program that reads stdin to its end would otherwise wait until the limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(10000))
        return run;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}
