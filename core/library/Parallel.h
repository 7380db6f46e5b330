#pragma once

// Runs independent pieces of work over a few threads. Reading a large library is mostly
// waiting on many small files; a handful of threads overlaps those waits. The results are
// put in place by index, so the order of the work's outcome never depends on which
// thread finished first.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace cadrillo::Parallel {

// At most this many threads, fewer on a smaller machine.
inline std::size_t threadCount(std::size_t limit = 4) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::max<std::size_t>(1, std::min(limit, cores));
}

// Calls work(i) for every i below count, the calling thread taking part. The first error
// thrown by any call is thrown here once all threads have stopped; calls not yet started
// then are not made.
template <class Work>
void forEachIndex(std::size_t count, Work&& work, std::size_t threads = threadCount()) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorMutex;
    auto run = [&] {
        for (std::size_t i; !failed.load(std::memory_order_relaxed) &&
                            (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            try {
                work(i);
            } catch (...) {
                std::lock_guard lock(errorMutex);
                if (!error) error = std::current_exception();
                failed = true;
            }
        }
    };
    const std::size_t helpers = std::min(threads, count) > 1 ? std::min(threads, count) - 1 : 0;
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t)
        pool.emplace_back(run);
    run();
    for (auto& thread : pool)
        thread.join();
    if (error) std::rethrow_exception(error);
}

}  // namespace cadrillo::Parallel
