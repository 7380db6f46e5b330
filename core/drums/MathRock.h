#pragma once

// The math-rock style of the Drummer: bars cut into seeded groups of two and three steps
// in place of book lines.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/drums/Drummer.h"

namespace cadrillo::Drummer {

// Whether math rock plays random groups of two and three steps instead of a book line.
bool mathRockUsesGroups(const DrummerSettings& settings);
// The one voice the lead hand plays in math-rock groups; none when the hand plays nothing.
std::optional<DrumVoice> leadVoice(const DrummerSettings& settings);
// Every bar cut into seeded groups of two and three steps: a kick on each group's first
// step, a snare ending every second group, the lead voice between.
std::vector<Slot> mathRockGroups(const DrummerSettings& settings, std::int64_t perBar,
                                 std::int64_t bars);
// One slot per bar, step and offset; a more important voice takes the place.
std::vector<Slot> mathRockMerge(const std::vector<Slot>& slots);

}  // namespace cadrillo::Drummer
