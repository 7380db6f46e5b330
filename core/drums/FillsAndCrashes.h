#pragma once

// Where the Drummer puts its fills and crashes: which bars end a phrase with a fill,
// fills placed by hand, tom and recorded fills, and the crashes that follow them.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "core/drums/BarPlace.h"
#include "core/drums/Drummer.h"
#include "core/drums/DrummerFills.h"

namespace cadrillo::Drummer {

// One bar's share of a fill placed by hand.
struct FillPiece {
    std::int64_t bar = 0;
    // First step of the piece in that bar.
    std::int64_t from = 0;
    // The step after its last one (the bar's step count when it runs to the bar's end).
    std::int64_t to = 0;
    // The fill ends in this bar.
    bool last = false;

    friend bool operator==(const FillPiece&, const FillPiece&) = default;
};

// The bars that end a phrase with a fill, more of them as the fill amount rises.
std::set<std::int64_t> fillBars(std::span<const BarPlace::Range> phrases, std::int64_t amount,
                                std::uint32_t seed);
// Each fill bar of the region with the step its fill starts on.
std::map<std::int64_t, std::int64_t> fillStarts(const DrummerSettings& settings,
                                                std::int64_t perBeat, std::int64_t perBar,
                                                bool compound, std::int64_t bars);
// The placed fills cut at the bar lines and kept inside the region.
std::vector<FillPiece> placedFillPieces(const DrummerSettings& settings, std::int64_t perBeat,
                                        std::int64_t perBar, std::int64_t bars);

// A run of snare and toms from `start` to the end of bar `bar`.
FillWrite tomFillWrite(const DrummerSettings& settings, std::int64_t perBeat, std::int64_t perBar,
                       bool compound, std::int64_t bar, std::int64_t start);
std::vector<Slot> tomFill(std::vector<Slot> slots, const DrummerSettings& settings,
                          std::int64_t perBeat, std::int64_t perBar, bool compound,
                          std::int64_t bar, std::int64_t start);
// A fill bar of the style's recorded fills laid so that it ends with bar `bar`; a tom fill
// when the style has no fitting one.
FillWrite grooveFillWrite(const DrummerSettings& settings, std::int64_t perBeat,
                          std::int64_t perBar, bool compound, std::int64_t bar, std::int64_t start);
std::vector<Slot> grooveFill(std::vector<Slot> slots, const DrummerSettings& settings,
                             std::int64_t perBeat, std::int64_t perBar, bool compound,
                             std::int64_t bar, std::int64_t start);

// The crashes (with a kick under them) after the fill bars, after a fill that ended the
// region before, and at the interval the cymbals' busyness asks for. With `restrict` and
// generator 3 or more, a fill is followed by a crash only on every fourth bar.
std::vector<Slot> crashes(const std::set<std::int64_t>& fillBars, const DrummerSettings& settings,
                          std::int64_t perBar, std::int64_t bars, bool previousEndedWithFill,
                          std::span<const Slot> slots, bool restrict);
// The first kick or snare main, accent or extra hit of the bar below `limit`.
std::optional<std::int64_t> firstBackbeatStep(std::span<const Slot> slots, std::int64_t bar,
                                              std::int64_t limit);

}  // namespace cadrillo::Drummer
