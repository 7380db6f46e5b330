#pragma once

// A tempo from the times of the user's taps, and whether they were steady.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/model/Tempo.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

struct TapTempo {
    enum class Steadiness { steady, uneven };

    static constexpr double resetGap = 2.0;  // seconds; a longer pause starts over
    static constexpr std::size_t maxTaps = 8;

    std::vector<Seconds> taps;  // one monotonic clock, oldest first

    // A pause longer than resetGap, or a clock that went back, starts a new series.
    void tap(Seconds time);
    std::optional<Seconds> lastTap() const;
    void reset() { taps.clear(); }

    // Beats tapped a minute, within tempoRange; none with fewer than two taps. The taps
    // count the beats the user hears, those of the meter.
    std::optional<MeterBPM> bpm() const;
    // None with fewer than three taps.
    std::optional<Steadiness> steadiness() const;

    friend bool operator==(const TapTempo&, const TapTempo&) = default;
};

}  // namespace cadrillo
