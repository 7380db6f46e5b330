#pragma once

// The Drummer's lead hand: the cymbal, hi-hat or tom line that keeps time over the kick
// and snare, and where the hi-hat opens.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/drums/BarPlace.h"
#include "core/drums/Drummer.h"

namespace cadrillo::Drummer {

// The lead hand's book option over the region, sounding as the chosen hand: cymbals by
// cymbal sound, loudness and style; the floor tom for the tom lead; the hi-hat opened by
// its position, the option's open line and the phrase ends.
std::vector<Slot> handLines(const DrummerSettings& settings, std::int64_t perBeat,
                            std::int64_t perBar, bool compound, std::span<const BarPlace> places,
                            double quartersPerBar);

// The hi-hat slots opened where the hi-hat position, the open line (on sixteenths, every
// openEvery-th bar of a phrase) and the phrase ends ask for it.
std::vector<Slot> hatOpenings(std::vector<Slot> slots, std::string_view openLine,
                              std::int64_t openEvery, const DrummerSettings& settings,
                              std::int64_t perBeat, std::int64_t perBar, bool compound,
                              double quartersPerBar, std::span<const BarPlace> places);

}  // namespace cadrillo::Drummer
