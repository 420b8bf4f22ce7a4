#ifndef BACKGROUNDWORK_H
#define BACKGROUNDWORK_H

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "waiting.h"

#include <optional>
#include <utility>

// Runs blocking work (interpreter runs, Modbus exchanges) on a worker thread
// while the caller waits in a local event loop, so that every window stays
// painted and the caller still gets the result by return value. Work that
// takes longer than a moment shows an application-modal progress dialog with
// Cancel; before it shows, user input waits, so no click can act meanwhile.
// Returns the work's result, or nothing when the technician cancelled: the
// work then ends by itself within its own wait limits and its result is
// dropped, so it must own everything it uses.
template<typename Work>
auto waitForBackgroundWork(QWidget *parent, const QString &label, Work work) -> std::optional<decltype(work())>
{
    using Result = decltype(work());
    constexpr int dialogDelayMs = 300;

    QFutureWatcher<Result> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(std::move(work)));

    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, &loop, &QEventLoop::quit);
    delay.start(dialogDelayMs);
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!watcher.isFinished()) {
        // Without a window of its own the dialog shows over the one the
        // technician works in, centred on it, not somewhere on the screen.
        QWidget *owner = parent ? parent : QApplication::activeWindow();
        QProgressDialog progress(label, QCoreApplication::translate("BackgroundWork", "Cancel"), 0, 0, owner);
        // Untitled, the platform would title it with the program file's name, "miralto".
        if (owner)
            progress.setWindowTitle(owner->window()->windowTitle());
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(0);
        QObject::connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
        // Escape or a closed dialog ends the waiting as Cancel does.
        QObject::connect(&progress, &QDialog::rejected, &loop, &QEventLoop::quit);
        progress.show();
        if (!watcher.isFinished())
            loop.exec();
    }
    if (!watcher.isFinished())
        return std::nullopt;
    return watcher.result();
}

// The window's Waiting: a progress dialog with Cancel over the window the
// wait belongs to.
inline bool waitWithProgressDialog(QObject *over, const QString &label, const std::function<void()> &work)
{
    return waitForBackgroundWork(qobject_cast<QWidget *>(over), label,
                                 [work] {
                                     work();
                                     return true;
                                 })
            .has_value();
}

#endif // BACKGROUNDWORK_H
