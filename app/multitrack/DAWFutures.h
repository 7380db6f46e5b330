#pragma once

// Futures already finished, for the multitrack operations that end before any work.

#include <QFuture>

#include "app/base/BackgroundTask.h"

namespace cadrillo {

template <class T>
QFuture<T> readyFuture(T value) {
    auto promise = startedPromise<T>();
    promise->addResult(std::move(value));
    promise->finish();
    return promise->future();
}

inline QFuture<void> readyFuture() {
    auto promise = startedPromise<void>();
    promise->finish();
    return promise->future();
}

}  // namespace cadrillo
