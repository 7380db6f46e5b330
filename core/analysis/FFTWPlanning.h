#pragma once

#include <mutex>

namespace cadrillo {

// FFTW's planner keeps global state: every plan of the process is made and destroyed
// while holding this lock. Executing a finished plan needs no lock.
std::mutex& fftwPlanningMutex();

}  // namespace cadrillo
