#pragma once

// Spreads independent pieces of number crunching over the machine's cores. Results are put
// in place by index, so what comes out never depends on which thread finished first.

#include <cstddef>
#include <functional>

namespace cadrillo::Cores {

// The machine's cores: at least one.
std::size_t count();

// Calls work(i, worker) for every i below `count`, on the calling thread and on at most
// min(count, workers, cores) - 1 threads started for the call; `worker` is below that
// bound and names the thread, so per-thread things can be indexed by it. The first error
// thrown is thrown here once every call under way has ended; calls not yet started then
// are not made.
void forEachIndex(std::size_t count, std::size_t workers,
                  const std::function<void(std::size_t index, std::size_t worker)>& work);

// The same with as many workers as cores.
void forEachIndex(std::size_t count, const std::function<void(std::size_t index)>& work);

}  // namespace cadrillo::Cores
