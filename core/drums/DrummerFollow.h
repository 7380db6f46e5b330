#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/model/UUID.h"

namespace cadrillo {

// What the Drummer follows of a take's bass. Positions count steps from the pattern's
// first step: bar within the pattern x steps per bar + step within the bar.
struct DrummerFollow {
    // The followed bars of the take, counted from 1 (bar 1 begins at the beat map's bar one).
    struct Bars {
        std::int64_t first = 1;
        std::int64_t last = 1;
        friend bool operator==(const Bars&, const Bars&) = default;
    };

    UUID take;
    // None: every whole bar of the beat map.
    std::optional<Bars> bars;
    std::vector<std::int64_t> kick;
    std::vector<std::int64_t> snare;
    // Steps per quarter note of the positions' grid: 3 or 4.
    std::int64_t stepsPerBeat = 4;

    DrummerFollow() = default;
    // Stores the fields as given, except that any steps per beat but 3 becomes 4.
    DrummerFollow(UUID take, std::optional<Bars> bars, std::vector<std::int64_t> kick,
                  std::vector<std::int64_t> snare, std::int64_t stepsPerBeat)
        : take(take),
          bars(bars),
          kick(std::move(kick)),
          snare(std::move(snare)),
          stepsPerBeat(stepsPerBeat == 3 ? 3 : 4) {}

    friend bool operator==(const DrummerFollow&, const DrummerFollow&) = default;
};

}  // namespace cadrillo
