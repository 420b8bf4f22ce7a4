#ifndef CHILDPROCESS_H
#define CHILDPROCESS_H

#include <string>

// How a program that a stand-in ran went: which step failed and its errno, or
// the program's wait status when it ran and ended.
struct ChildRun
{
    enum Failure { None, Pipe, Spawn, Wait };
    Failure failure = None;
    int error = 0;
    int status = 0;

    bool exitedWithZero() const;
};

// Runs the program at path with argv (its own name first) and envp, and waits
// for it. Its standard input is /dev/null: it gets no share of the stand-in's
// input. With output, its standard output is collected there; otherwise it
// shares the stand-in's, which is flushed first.
ChildRun spawnAndWait(const std::string &path, char *const *argv, char *const *envp, std::string *output = nullptr);

#endif // CHILDPROCESS_H
