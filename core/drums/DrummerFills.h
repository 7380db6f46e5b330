#pragma once

// Writing fills into a Drummer region: the fill shapes, the stretch a fill clears and the
// ghost snare notes kept out of the fill bars.

#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "core/drums/Drummer.h"

namespace cadrillo::Drummer {

// One fill written into one bar: the stretch of the bar it clears and the hits it adds.
struct FillWrite {
    std::int64_t bar = 0;
    // The cleared steps: from included, end not.
    std::int64_t from = 0;
    std::int64_t end = 0;
    // Every kick in the stretch stays (the kick follows a bass).
    bool keepsKicks = false;
    // Kicks on multiples of this many steps stay; 0 for none.
    std::int64_t kickBeat = 0;
    std::vector<Slot> hits;

    // Whether writing the fill removes this slot.
    bool clears(const Slot& slot) const;
};

// The slots with the fills written one after the other: each clears its stretch, also of
// the fills before it, and appends its hits. Linear in the slots and the fills.
std::vector<Slot> applyFills(std::vector<Slot> slots, std::span<const FillWrite> fills);

// Fill shapes by length in steps, one character a step: "s" snare, "t" high tom, "m" mid
// tom, "f" floor tom, "-" rest. One table for sixteenths, one for triplets.
using FillShapeTable = std::map<std::int64_t, std::vector<std::string_view>>;
const FillShapeTable& fillShapes(bool triplets);
// The share of a shape's hits that are toms.
double tomShare(std::string_view shape);

// A shaped fill over steps from...to (or to the bar's end) of one bar, picked by fill
// complexity or the toms' busyness and the seed, aligned to its end, rising in level.
FillWrite shapedFill(const DrummerSettings& settings, std::int64_t perBeat, std::int64_t perBar,
                     bool compound, std::int64_t bar, std::int64_t from, std::int64_t to,
                     bool toBarEnd);
std::vector<Slot> fillSlots(std::vector<Slot> slots, const DrummerSettings& settings,
                            std::int64_t perBeat, std::int64_t perBar, bool compound,
                            std::int64_t bar, std::int64_t from, std::int64_t to, bool toBarEnd);

// Ghost snare notes on free off-beat steps, none from a bar's fill start on.
std::vector<Slot> ghostSlots(std::vector<Slot> slots, const DrummerSettings& settings,
                             std::int64_t perBeat, std::int64_t perBar, std::int64_t bars,
                             const std::map<std::int64_t, std::int64_t>& fillStarts);

}  // namespace cadrillo::Drummer
