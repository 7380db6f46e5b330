#pragma once

// Runs independent pieces of work over a few threads. Reading a large library is mostly
// waiting on many small files; a handful of threads overlaps those waits. The results are
// put in place by index, so the order of the work's outcome never depends on which
// thread finished first.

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

}  // namespace cadrillo::Parallel
