#pragma once

// Chooses which of a style's recorded phrases a region plays, one per four-bar group,
// and hands out each bar's phrase hits on the region's grid: the kick-and-snare part and
// the lead-hand part apart. A plain value: every answer depends on its fields alone.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/drums/Drummer.h"
#include "core/drums/GrooveLibrary.h"

namespace cadrillo::Drummer {

struct GroovePicker {
    // One phrase hit on a region step.
    struct BarHit {
        std::int64_t step = 0;
        GrooveHit hit;
        friend bool operator==(const BarHit&, const BarHit&) = default;
    };

    DrummerSettings s;
    Grid grid;
    // Best first, at most 8; they point into the groove library, which lives as long as
    // the process.
    std::vector<const GroovePhrase*> ranked;
    // The lead hand's own ranking; none when the hand uses `ranked`.
    std::optional<std::vector<const GroovePhrase*>> handRanked;
    // For each step of a region bar, the step of the four-beat groove bar it plays.
    std::vector<std::int64_t> source;

    GroovePicker(const DrummerSettings& settings, const Grid& grid);

    // The phrases closest to the target complexity, the loudness and the tempo, at most 8.
    static std::vector<const GroovePhrase*> rank(std::span<const GroovePhrase* const> phrases,
                                                 std::optional<MeterTempo> tempo,
                                                 std::int64_t target, double loudness);
    // As rank(), against each phrase's place among the phrases by time-keeping hits.
    static std::vector<const GroovePhrase*> rankByHand(std::span<const GroovePhrase* const> phrases,
                                                       std::span<const std::int64_t> percentiles,
                                                       std::int64_t handBusy,
                                                       std::optional<MeterTempo> tempo,
                                                       double loudness);

    // The phrase a group plays: a chosen index, or one of the first three by seeded draws
    // (a group keeps the phrase of the group before it half of the time).
    const GroovePhrase& phrase(std::int64_t group, std::int64_t index, bool random,
                               bool useHand) const;
    // The hits of one region bar (from 0), kick and snare or the lead hand's part.
    std::vector<BarHit> barHits(std::int64_t bar, bool kickAndSnare) const;
    // barHits() with half or double time applied.
    std::vector<BarHit> timedBarHits(std::int64_t bar, bool kickAndSnare) const;

  private:
    // For each groove step, the region steps that play it, ascending.
    std::vector<std::vector<std::int64_t>> playedBy_;
};

// The voice a groove's time-keeping hit plays with the settings' lead hand, hi-hat
// position and cymbal sound; other voices are unchanged.
DrumVoice handVoice(DrumVoice voice, const DrummerSettings& settings);

}  // namespace cadrillo::Drummer
