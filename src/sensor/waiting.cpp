#include "waiting.h"

#include <QDebug>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <memory>

bool EventLoopWaiting::wait(const QString &label, const std::function<void()> &work)
{
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    const QMetaObject::Connection cancelling = connect(this, &EventLoopWaiting::sigCancelled, &loop, &QEventLoop::quit);
    // The work's end, told through an atomic: what the work wrote is then
    // visible to this thread by the language's own rules, not only by Qt's
    // locks inside the future.
    auto done = std::make_shared<std::atomic_bool>(false);
    watcher.setFuture(QtConcurrent::run([work, done] {
        work();
        done->store(true, std::memory_order_release);
    }));
    if (!watcher.isFinished())
        loop.exec();
    disconnect(cancelling);
    if (!done->load(std::memory_order_acquire)) {
        qDebug() << "Waiting cancelled:" << label;
        return false;
    }
    return true;
}

void EventLoopWaiting::cancel()
{
    emit sigCancelled();
}

Waiting EventLoopWaiting::uncancelled()
{
    return [](QObject *, const QString &label, const std::function<void()> &work) {
        EventLoopWaiting waiting;
        return waiting.wait(label, work);
    };
}
