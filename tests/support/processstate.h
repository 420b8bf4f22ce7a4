#ifndef PROCESSSTATE_H
#define PROCESSSTATE_H

#include <QFile>
#include <QString>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

// Whether a process no longer runs: gone, or a zombie that nobody has reaped
// (an orphan's new parent in a container may never reap it).
inline bool processEnded(qint64 pid)
{
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return true;
    DWORD exitCode = 0;
    const bool running = GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
    CloseHandle(process);
    return !running;
#else
    if (::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray content = stat.readAll();
    const int nameEnd = content.lastIndexOf(')');
    return nameEnd < 0 || content.mid(nameEnd + 2, 1) == "Z";
#endif
}

#ifndef Q_OS_WIN
// Root may create network namespaces and bind port 502 outside one.
inline bool runningAsRoot()
{
    return geteuid() == 0;
}
#endif

#endif // PROCESSSTATE_H
