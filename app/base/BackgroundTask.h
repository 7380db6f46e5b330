#pragma once

// The one way back to the main thread for what runs elsewhere on behalf of an object of
// the main thread, and the work handed to a thread pool that answers through it. An answer
// is dropped, unseen, when the object that asked is gone by then.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThread>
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

// Made on the main thread for the object that asks (its asker), then copied to any thread:
// each step posted runs on the main thread by a queued call while the asker lives, and
// never once it has gone. The step goes to the application object, never to the asker,
// which may be freed on the main thread while a worker posts; the guard is made and read
// on the main thread, where the asker dies, so a worker never turns it into a pointer.
class MainThreadAnswer {
  public:
    explicit MainThreadAnswer(const QObject* asker) : asker_(asker) {
        Q_ASSERT_X(!asker || asker->thread() == QThread::currentThread(), "MainThreadAnswer",
                   "made on the asker's own thread");
    }

    // From any thread. Nothing once the application object has gone, as at the process's
    // end.
    template <class Step>
    void post(Step step) const {
        QCoreApplication* const application = QCoreApplication::instance();
        if (!application) return;
        QMetaObject::invokeMethod(
            application,
            [asker = asker_, step = std::move(step)]() mutable {
                if (asker) step();
            },
            Qt::QueuedConnection);
    }

  private:
    QPointer<const QObject> asker_;
};

// Runs the work, keeping what it returns, or what it threw, in `outcome`.
template <class Work, class R>
void runInto(Outcome<R>& outcome, Work& work) {
    try {
        outcome.value.emplace(work());
    } catch (...) {
        outcome.error = std::current_exception();
    }
}

// Runs `work` on the pool, then `apply(Outcome)` on the main thread while `context` (an
// object of the main thread) still lives; the outcome, a value or what the work threw, is
// dropped, unseen, when the context has gone by then, so a page closed while its work runs
// is never called back. The work itself must hold what it touches: the context may go
// while it runs.
template <class Work, class Apply>
void runInBackground(QThreadPool& pool, QObject* context, TaskPriority priority, Work work,
                     Apply apply) {
    auto sharedWork = std::make_shared<Work>(std::move(work));
    auto sharedApply = std::make_shared<Apply>(std::move(apply));
    pool.start(
        [answer = MainThreadAnswer(context), sharedWork, sharedApply] {
            auto outcome = std::make_shared<Outcome<std::invoke_result_t<Work&>>>();
            runInto(*outcome, *sharedWork);
            answer.post([sharedApply, outcome] { (*sharedApply)(std::move(*outcome)); });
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
