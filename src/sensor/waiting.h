#ifndef WAITING_H
#define WAITING_H

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// How a caller waits for blocking work (an interpreter run, a Modbus
// exchange, a search) that runs on a worker thread: the window shows a
// progress dialog with Cancel over the window named by over (none: the active
// one), the command line waits in its event loop until Ctrl-C. False when the
// waiting was cancelled: the work then ends by itself within its own wait
// limits and its result is dropped, so it must own everything it uses.
using Waiting = std::function<bool(QObject *over, const QString &label, const std::function<void()> &work)>;

// Without a window: the work runs on a worker thread while the caller's
// event loop turns, until it ends or cancel() is called.
class EventLoopWaiting : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool wait(const QString &label, const std::function<void()> &work);
    // Ends the waiting under way, if any, as cancelled.
    void cancel();

    // A waiting that is never cancelled.
    static Waiting uncancelled();

signals:
    void sigCancelled();
};

// Waits for work that returns a value; nothing when the waiting was cancelled.
template<typename Work>
auto waitFor(const Waiting &waiting, QObject *over, const QString &label, Work work) -> std::optional<decltype(work())>
{
    // Shared with the worker, which may outlive a cancelled waiting.
    auto result = std::make_shared<std::optional<decltype(work())>>();
    if (!waiting(over, label, [result, work]() mutable { *result = work(); }))
        return std::nullopt;
    return *result;
}

#endif // WAITING_H
