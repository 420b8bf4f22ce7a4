// ThreadSanitizer annotations for Qt's locks, linked into every program of the
// ThreadSanitizer build (MIRALTO_SANITIZE=thread).
//
// Qt is not built with ThreadSanitizer. Its QMutex and QSemaphore work inside
// libQt5Core with atomics and futexes that ThreadSanitizer never sees, so two
// threads that correctly hand data over through them would be reported as a
// race. These definitions take the place of Qt's exported functions for calls
// from our own code (the program's definition wins over the shared library's),
// call Qt's own through the dynamic linker and tell ThreadSanitizer about the
// acquire and release, as Qt 6 does in its own QMutex. Qt's internal calls stay
// with Qt's definitions; what Qt does inside itself is left out by tsan.supp.
//
// The same holds for the hand-over of a QtConcurrent task: QThreadPool queues
// it and a pool thread runs it under Qt's own locks, and the last QFuture
// copy frees the result store after an atomic count inside Qt. The task's
// first call in the pool thread, isCanceled(), acquires what start() released
// (on the task object, whose first base is its QFutureInterface), and the
// count's decrements are ordered on the shared result store.

#include <QDeadlineTimer>
#include <QFutureInterfaceBase>
#include <QMutex>
#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>
#include <QWaitCondition>

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

#include <cstdio>
#include <cstdlib>

namespace {

template<typename Function> Function qtFunction(const char *mangledName)
{
    void *address = dlsym(RTLD_NEXT, mangledName);
    if (!address) {
        std::fprintf(stderr, "qt_tsan_annotations: Qt's %s not found\n", mangledName);
        std::abort();
    }
    return reinterpret_cast<Function>(address); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): dlsym's contract
}

} // namespace

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto qtLock = qtFunction<void (*)(QMutex *)>("_ZN6QMutex4lockEv");
    qtLock(this);
    __tsan_acquire(this);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto qtTryLock = qtFunction<bool (*)(QMutex *, int)>("_ZN6QMutex7tryLockEi");
    const bool locked = qtTryLock(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QMutex::unlock() noexcept
{
    static const auto qtUnlock = qtFunction<void (*)(QMutex *)>("_ZN6QMutex6unlockEv");
    __tsan_release(this);
    qtUnlock(this);
}

// The wait unlocks the mutex and locks it again inside Qt.
bool QWaitCondition::wait(QMutex *lockedMutex, QDeadlineTimer deadline)
{
    static const auto qtWait = qtFunction<bool (*)(QWaitCondition *, QMutex *, QDeadlineTimer)>(
            "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    __tsan_release(lockedMutex);
    const bool woken = qtWait(this, lockedMutex, deadline);
    __tsan_acquire(lockedMutex);
    return woken;
}

bool QWaitCondition::wait(QMutex *lockedMutex, unsigned long time)
{
    static const auto qtWait =
            qtFunction<bool (*)(QWaitCondition *, QMutex *, unsigned long)>("_ZN14QWaitCondition4waitEP6QMutexm");
    __tsan_release(lockedMutex);
    const bool woken = qtWait(this, lockedMutex, time);
    __tsan_acquire(lockedMutex);
    return woken;
}

void QSemaphore::acquire(int n)
{
    static const auto qtAcquire = qtFunction<void (*)(QSemaphore *, int)>("_ZN10QSemaphore7acquireEi");
    qtAcquire(this, n);
    __tsan_acquire(this);
}

bool QSemaphore::tryAcquire(int n)
{
    static const auto qtTryAcquire = qtFunction<bool (*)(QSemaphore *, int)>("_ZN10QSemaphore10tryAcquireEi");
    const bool acquired = qtTryAcquire(this, n);
    if (acquired)
        __tsan_acquire(this);
    return acquired;
}

bool QSemaphore::tryAcquire(int n, int timeout)
{
    static const auto qtTryAcquire = qtFunction<bool (*)(QSemaphore *, int, int)>("_ZN10QSemaphore10tryAcquireEii");
    const bool acquired = qtTryAcquire(this, n, timeout);
    if (acquired)
        __tsan_acquire(this);
    return acquired;
}

void QSemaphore::release(int n)
{
    static const auto qtRelease = qtFunction<void (*)(QSemaphore *, int)>("_ZN10QSemaphore7releaseEi");
    __tsan_release(this);
    qtRelease(this, n);
}

void QThreadPool::start(QRunnable *runnable, int priority)
{
    static const auto qtStart =
            qtFunction<void (*)(QThreadPool *, QRunnable *, int)>("_ZN11QThreadPool5startEP9QRunnablei");
    if (runnable)
        __tsan_release(dynamic_cast<void *>(runnable));
    qtStart(this, runnable, priority);
}

bool QFutureInterfaceBase::isCanceled() const
{
    static const auto qtIsCanceled =
            qtFunction<bool (*)(const QFutureInterfaceBase *)>("_ZNK20QFutureInterfaceBase10isCanceledEv");
    __tsan_acquire(
            const_cast<QFutureInterfaceBase *>(this)); // NOLINT(cppcoreguidelines-pro-type-const-cast): an address only
    return qtIsCanceled(this);
}

bool QFutureInterfaceBase::derefT() const
{
    static const auto qtDerefT =
            qtFunction<bool (*)(const QFutureInterfaceBase *)>("_ZNK20QFutureInterfaceBase6derefTEv");
    static const auto qtResultStore =
            qtFunction<const void *(*)(const QFutureInterfaceBase *)>("_ZNK20QFutureInterfaceBase15resultStoreBaseEv");
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): an address only
    void *const shared = const_cast<void *>(qtResultStore(this));
    __tsan_release(shared);
    const bool stillReferenced = qtDerefT(this);
    if (!stillReferenced)
        __tsan_acquire(shared);
    return stillReferenced;
}
