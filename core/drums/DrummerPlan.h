#pragma once

// The Drummer's entry point: planning a region's slots from the book or the recorded
// grooves, then rendering them as hits. Deterministic, so a region sounds the same on
// every play.

#include <cstdint>
#include <utility>
#include <vector>

#include "core/drums/Drummer.h"
#include "core/drums/DrummerContext.h"
#include "core/drums/DrummerHit.h"

namespace cadrillo::Drummer {

// The hits of one Drummer region of `bars` bars in the meter beats/unit: plan() followed
// by render(). The same settings, bars, meter and context always give the same hits.
std::vector<DrummerHit> hits(const DrummerSettings& settings, std::int64_t bars, std::int64_t beats,
                             std::int64_t unit, const DrummerContext& context);

// The region's grid and planned slots: the settings clamped; book lines or recorded
// grooves; fills and crashes; ghost notes or duplicate removal; manual rows; clean-ups.
// A bar count below 1 plans one bar; a meter out of range plays as 4/4.
std::pair<Grid, std::vector<Slot>> plan(const DrummerSettings& settings, std::int64_t bars,
                                        std::int64_t beats, std::int64_t unit,
                                        bool previousEndedWithFill);

// Whether the region's kick, snare and lead hand come from recorded grooves rather than
// the book: generator 3 or more, a groove style, a grid that is not compound, and
// phrases for the style.
bool grooveMode(const DrummerSettings& settings, const Grid& grid);

// Kick and snare, lead hand, percussion and a followed bass from the book (or from the
// grooves in groove mode), with the groove feel from generator 3 on.
std::vector<Slot> bookSlots(const DrummerSettings& settings, std::int64_t perBeat,
                            std::int64_t perBar, bool compound, std::int64_t bars,
                            std::int64_t beats, std::int64_t unit, double quartersPerBar);

// The lead hand accented where the manual kick and snare play.
std::vector<Slot> leadAccents(std::vector<Slot> slots, const DrummerSettings& settings);

// A crash replaces the time-keeping hit under it; the snare takes the settings' sound.
std::vector<Slot> finishSlots(std::vector<Slot> slots, const DrummerSettings& settings);

}  // namespace cadrillo::Drummer
