#ifndef INTERRUPTION_H
#define INTERRUPTION_H

#include <QObject>

class QSocketNotifier;

// Ctrl-C for a program without a window: instead of ending the process at
// once, it reaches the event loop as the signal interrupted(), so that the
// program stops a running capture and takes the PC's temporary address away
// before it ends. On Linux SIGINT and SIGTERM are blocked in every thread and
// read from a signal descriptor; the programs started meanwhile (capture
// program, interpreter, netsh) inherit the block, so that the terminal's
// Ctrl-C, which reaches the whole process group, cannot end them half way
// through a restore. On Windows a console control handler queues the signal.
class Interruption : public QObject
{
    Q_OBJECT

public:
    // Call first in main(), before any thread starts, so that every thread
    // inherits the block. False when the signals could not be blocked.
    static bool prepare();

    explicit Interruption(QObject *parent = nullptr);
    ~Interruption() override;

    // False when no interruption can be noticed (the descriptor or handler
    // could not be made): the signals then end the program as usual.
    bool isWatching() const { return watching; }

signals:
    void interrupted();

private:
    void takeSignals();

    bool watching = false;
    int descriptor = -1;
    QSocketNotifier *notifier = nullptr;
};

#endif // INTERRUPTION_H
