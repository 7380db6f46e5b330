#pragma once

// Futures already finished, for the multitrack operations that end before any work,
// promises finished with a value, and the words of a failed one.

#include <QFuture>
#include <QPromise>

#include <exception>
#include <string>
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

// What a failed operation's error says, for a notice.
inline std::string messageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error.";
    }
}

inline QFuture<void> readyFuture() {
    auto promise = startedPromise<void>();
    promise->finish();
    return promise->future();
}

}  // namespace cadrillo
