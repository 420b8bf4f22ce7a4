/*
 * Starts a program with posix_spawn, reads its output through a pipe if asked, then waits for it
 * to end. The pipe is emptied before the wait, because a program blocked on a full pipe would
 * never exit. A failed pipe, spawn or wait sets failure and error; status counts only without one.
 */
#include "childprocess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <iostream>

bool ChildRun::exitedWithZero() const
{
    // After a failed spawn status is still 0, which would read as success, so failure is tested
    // first.
    return failure == None && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ChildRun spawnAndWait(const std::string &path, char *const *argv, char *const *envp, std::string *output)
{
    ChildRun run;
    std::array<int, 2> outputPipe {-1, -1};
    if (output && pipe2(outputPipe.data(), O_CLOEXEC) != 0) {
        run.failure = ChildRun::Pipe;
        run.error = errno;
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The copy made by dup2 loses close-on-exec, so it alone stays open in the program.
    if (output)
        posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
    std::cout.flush();
    std::fflush(stdout);
    pid_t pid = 0;
    const int spawnError = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        // read() returns 0 only when every write end is closed, this process's own included.
        close(outputPipe[1]);
        if (spawnError == 0) {
            std::array<char, 4096> buffer {};
            ssize_t count = 0;
            while ((count = read(outputPipe[0], buffer.data(), buffer.size())) != 0) {
                if (count > 0)
                    output->append(buffer.data(), static_cast<std::size_t>(count));
                else if (errno != EINTR)
                    break;
            }
        }
        close(outputPipe[0]);
    }
    if (spawnError != 0) {
        run.failure = ChildRun::Spawn;
        run.error = spawnError;
        return run;
    }
    while (waitpid(pid, &run.status, 0) < 0) {
        if (errno != EINTR) {
            run.failure = ChildRun::Wait;
            run.error = errno;
            return run;
        }
    }
    return run;
}
