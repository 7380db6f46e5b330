/*
 * Holds the process's one planner mutex, created on first use.
 */
#include "core/analysis/FFTWPlanning.h"

namespace cadrillo {

std::mutex& fftwPlanningMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace cadrillo
