#pragma once

// A question asked on a thread pool for a widget, whose answer comes back to the main
// thread by a queued call. The answer is dropped, unseen, when the widget is gone by then:
// unlike a model, a widget waits for no pool as it goes.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <optional>
#include <type_traits>
#include <utility>

namespace cadrillo {

// Runs `work` on the pool, then `apply(result)` on the main thread unless `context` is gone
// by then. Work that throws is dropped.
template <class Work, class Apply>
void askInBackground(QThreadPool& pool, QObject* context, Work work, Apply apply) {
    using R = std::invoke_result_t<Work&>;
    pool.start([asker = QPointer<QObject>(context), work = std::move(work),
                apply = std::move(apply)]() mutable {
        std::optional<R> result;
        try {
            result.emplace(work());
        } catch (...) {
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [asker = std::move(asker), apply = std::move(apply),
             result = std::move(*result)]() mutable {
                if (asker) apply(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

}  // namespace cadrillo
