#pragma once

// Futures already finished, for the multitrack operations that end before any work, and
// promises finished with a value.

#include <QFuture>
#include <QPromise>

#include <utility>

#include "app/base/BackgroundTask.h"

namespace cadrillo {

template <class T>
QFuture<T> readyFuture(T value) {
    auto promise = startedPromise<T>();
    promise->addResult(std::move(value));
    promise->finish();
    return promise->future();
}

template <class T>
void finishWith(QPromise<T>& promise, T value) {
    promise.addResult(std::move(value));
    promise.finish();
}

inline QFuture<void> readyFuture() {
    auto promise = startedPromise<void>();
    promise->finish();
    return promise->future();
}

}  // namespace cadrillo
