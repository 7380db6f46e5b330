/*
 * Runs indexed work on the calling thread and some helpers, which all draw the next index from one
 * atomic counter, so a slow item holds up only its own thread. An exception sets a shared flag
 * that stops further draws from being worked on.
 */
#include "core/analysis/Cores.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace cadrillo::Cores {

std::size_t count() {
    // hardware_concurrency() may return 0 when the number is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

void forEachIndex(std::size_t total, std::size_t workers,
                  const std::function<void(std::size_t, std::size_t)>& work) {
    if (total == 0) return;
    const std::size_t threads = std::max<std::size_t>(1, std::min({total, workers, count()}));
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> failed = false;
    std::exception_ptr error;
    std::mutex errorMutex;
    const auto serve = [&](std::size_t worker) {
        for (std::size_t i = next++; i < total && !failed; i = next++) {
            try {
                work(i, worker);
            } catch (...) {
                std::lock_guard lock(errorMutex);
                if (!error) error = std::current_exception();
                failed = true;
            }
        }
    };
    {
        // The jthreads join when this scope closes, so `error` is read below without the lock.
        std::vector<std::jthread> helpers;
        helpers.reserve(threads - 1);
        for (std::size_t w = 1; w < threads; ++w)
            helpers.emplace_back(serve, w);
        serve(0);
    }
    if (error) std::rethrow_exception(error);
}

void forEachIndex(std::size_t total, const std::function<void(std::size_t)>& work) {
    forEachIndex(total, count(), [&](std::size_t i, std::size_t) { work(i); });
}

}  // namespace cadrillo::Cores
