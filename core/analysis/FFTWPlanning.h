#pragma once

// The lock around FFTW's planner, which is not thread-safe. Every code path that makes or
// destroys an FFTW plan must hold it; analyses run on several threads at once.

#include <mutex>

namespace cadrillo {

// FFTW's planner keeps global state: every plan of the process is made and destroyed
// while holding this lock. Executing a finished plan needs no lock.
std::mutex& fftwPlanningMutex();

}  // namespace cadrillo
