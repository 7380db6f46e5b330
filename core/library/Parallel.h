#pragma once

// Runs independent pieces of work over several threads. Reading a large library is mostly
// waiting on many small files; a handful of kept threads overlaps those waits. Number
// crunching takes every core instead. The results are put in place by index, so the
// order of the work's outcome never depends on which thread finished first.

#include <cstddef>
#include <functional>

namespace cadrillo::Parallel {

// The threads that take part in a call, the caller's included: at most four, fewer on a
// smaller machine.
std::size_t threadCount();

// Calls work(i) for every i below count, on the calling thread and on a few threads kept
// for the purpose. The first error thrown by any call is thrown here once every call
// under way has ended; calls not yet started then are not made. A call may itself use
// forEachIndex: the caller always takes part, so it never waits on busy helpers.
void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& work);

// The machine's cores: at least one.
std::size_t coreCount();

// For number crunching: calls work(i, worker) for every i below count, on the calling
// thread and on at most min(count, workers, cores) - 1 threads started for the call;
// `worker` is below that bound and names the thread, so per-thread things can be indexed
// by it. Errors as forEachIndex.
void forEachOnCores(std::size_t count, std::size_t workers,
                    const std::function<void(std::size_t index, std::size_t worker)>& work);
// The same with as many workers as cores.
void forEachOnCores(std::size_t count, const std::function<void(std::size_t index)>& work);

// The threads of a forEachReading call, the caller's included: several per core.
std::size_t readerCount();

// For reads that mostly wait on the disk: calls work(i) for every i below count on the
// calling thread and on at most min(count, readerCount()) - 1 threads started for the
// call, so that many reads wait on the disk together while others are decoded. Errors as
// forEachIndex.
void forEachReading(std::size_t count, const std::function<void(std::size_t index)>& work);

}  // namespace cadrillo::Parallel
