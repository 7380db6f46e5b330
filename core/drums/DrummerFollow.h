#pragma once

// What the Drummer follows of a take's bass. Positions count steps from the pattern's
// first step: bar within the pattern x steps per bar + step within the bar.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/drums/DrummerStyle.h"
#include "core/drums/OnsetPeak.h"
#include "core/model/BeatMap.h"
#include "core/model/UUID.h"

namespace cadrillo {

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

    // The kick (and, with `snareAccents`, up to two off-beat accents a bar on the snare)
    // of a pattern of `patternBars` bars, learned from the bass's onset peaks over the whole
    // pattern lengths of the chosen bars of the beat map (every whole bar when none are
    // chosen): a position plays where at least half of the lengths have a peak, and the
    // pattern's first step always. None when there is not enough to follow, or for a meter
    // out of range or a beat map that is not strictly increasing.
    static std::optional<DrummerFollow> fromPeaks(std::span<const OnsetPeak> peaks,
                                                  const BeatMap& beatMap, std::int64_t beats,
                                                  std::int64_t unit, UUID take,
                                                  std::optional<Bars> bars,
                                                  std::int64_t patternBars,
                                                  std::int64_t stepsPerBeat, bool snareAccents);
    // The styles whose off-beat bass accents are played on the snare.
    static bool accentsOnSnare(DrummerStyle style);
    // Two meters of the same bar length (2/4 and 4/8 count as the same); false when either
    // is out of range.
    static bool sameMeter(std::int64_t beats, std::int64_t unit, std::int64_t otherBeats,
                          std::int64_t otherUnit);

    friend bool operator==(const DrummerFollow&, const DrummerFollow&) = default;
};

}  // namespace cadrillo
