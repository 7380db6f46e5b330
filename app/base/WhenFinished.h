#pragma once

// A future's outcome handed to a view on its thread, or never when the view is gone by
// then or the future was cancelled without a result. (A continuation with a context
// object asserts when the context dies first.)

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <type_traits>
#include <utility>

namespace cadrillo {

template <class T, class Done>
void whenFinished(const QFuture<T>& future, QObject* context, Done done) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::move(done)]() mutable {
                         watcher->deleteLater();
                         const QFuture<T> finished = watcher->future();
                         if constexpr (std::is_void_v<T>) {
                             if (!finished.isCanceled()) done();
                         } else {
                             if (finished.resultCount() > 0) done(finished.result());
                         }
                     });
    watcher->setFuture(future);
}

}  // namespace cadrillo
