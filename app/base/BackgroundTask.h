#pragma once

// Work handed to a thread pool whose outcome comes back to the main thread by a queued
// call. The outcome is dropped, unseen, when the object that asked is gone by then.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace cadrillo {

// How urgently pooled work is wanted, as QThreadPool orders its queue.
enum class TaskPriority : int { background = 0, utility = 1, userInitiated = 2 };

// The result of background work, or what it threw.
template <class R>
struct Outcome {
    std::optional<R> value;
    std::exception_ptr error;

    bool failed() const { return error != nullptr; }
};

// Runs `work` on the pool, then `apply(Outcome)` on the main thread while `context` (an
// object of the main thread) still lives; the outcome is dropped, unseen, when the context
// has gone by then, so a page closed while its work runs is never called back. The work
// itself must hold what it touches: the context may go while it runs.
template <class Work, class Apply>
void runInBackground(QThreadPool& pool, QObject* context, TaskPriority priority, Work work,
                     Apply apply) {
    using R = std::invoke_result_t<Work&>;
    auto sharedWork = std::make_shared<Work>(std::move(work));
    auto sharedApply = std::make_shared<Apply>(std::move(apply));
    pool.start(
        [guard = QPointer<QObject>(context), sharedWork, sharedApply] {
            auto outcome = std::make_shared<Outcome<R>>();
            try {
                outcome->value.emplace((*sharedWork)());
            } catch (...) {
                outcome->error = std::current_exception();
            }
            // Posted to the application object, never to the context, which may be freed on
            // the main thread meanwhile; the guard is read there, where the context dies.
            QCoreApplication* const application = QCoreApplication::instance();
            if (!application) return;
            QMetaObject::invokeMethod(
                application,
                [guard, sharedApply, outcome] {
                    if (guard) (*sharedApply)(std::move(*outcome));
                },
                Qt::QueuedConnection);
        },
        static_cast<int>(priority));
}

// Lets go of the hold on the pool: the last hold on a library's tree frees tens of thousands
// of nodes, which the main thread would feel.
template <class T>
void letGoOn(QThreadPool& pool, std::shared_ptr<T> held) {
    if (held) pool.start([held = std::move(held)]() mutable { held.reset(); });
}

// A promise already started, shared by the steps that finish it.
template <class T>
std::shared_ptr<QPromise<T>> startedPromise() {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

}  // namespace cadrillo
