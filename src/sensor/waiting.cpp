#include "waiting.h"

#include <QDebug>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

bool EventLoopWaiting::wait(const QString &label, const std::function<void()> &work)
{
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    bool cancelled = false;
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    const QMetaObject::Connection cancelling = connect(this, &EventLoopWaiting::sigCancelled, &loop, [&] {
        cancelled = true;
        loop.quit();
    });
    watcher.setFuture(QtConcurrent::run(work));
    if (!watcher.isFinished())
        loop.exec();
    disconnect(cancelling);
    if (cancelled && !watcher.isFinished()) {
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
