#pragma once

// The tuner's analysis: a block's level and pitch as a reading, steadied by a smoother.

#include <optional>
#include <span>

#include "core/analysis/TunerReading.h"
#include "core/analysis/TunerSmoother.h"

namespace cadrillo {

struct TunerListener {
    static constexpr std::size_t levelSamples = 2048;

    struct Heard {
        std::optional<TunerReading> reading;
        float level = 0;  // RMS over the last 2048 samples, fewer counting as silence
    };

    TunerSmoother smoother;

    // Pure: the level of the block and its pitch against the reference A4 in Hz.
    static Heard reading(std::span<const float> samples, double sampleRate, double reference);

    std::optional<TunerReading> add(std::optional<TunerReading> reading, float level) {
        return smoother.add(reading, level);
    }
    std::optional<TunerReading> listen(std::span<const float> samples, double sampleRate,
                                       double reference);
    void reset() { smoother = TunerSmoother{}; }
};

}  // namespace cadrillo
