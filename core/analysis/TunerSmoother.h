#pragma once

// Steadies the tuner's display: the median of the last five good readings, kept through
// short dropouts and cleared after nine misses in a row.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/analysis/TunerReading.h"

namespace cadrillo {

struct TunerSmoother {
    static constexpr float levelGate = 0.003f;
    static constexpr std::size_t kept = 5;
    static constexpr std::int64_t missesBeforeClearing = 8;

    std::vector<TunerReading> recent;  // oldest first
    std::int64_t misses = 0;
    std::optional<TunerReading> shown;

    // What to show after this block: a reading only counts at a level of 0.003 or more.
    std::optional<TunerReading> add(std::optional<TunerReading> reading, float level);
};

}  // namespace cadrillo
