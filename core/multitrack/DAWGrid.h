#pragma once

// The multitrack timeline's grid: bar and beat lengths of a meter and the snap of dragged
// clips, in quarter notes. Safe for any meter read from a file.

#include <array>
#include <optional>
#include <string_view>

#include "core/model/EnumCoding.h"
#include "core/model/TimeSignature.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

// What dragged clips snap to; half and quarter divide the beat, not the quarter note.
enum class DAWSnap { bar, beat, half, quarter, off };

template <>
struct EnumNames<DAWSnap> {
    static constexpr std::array<std::pair<DAWSnap, std::string_view>, 5> cases{{
        {DAWSnap::bar, "bar"},
        {DAWSnap::beat, "beat"},
        {DAWSnap::half, "half"},
        {DAWSnap::quarter, "quarter"},
        {DAWSnap::off, "off"},
    }};
};

namespace DAWSnaps {
// In the order of the snap menu.
inline constexpr std::array<DAWSnap, 5> all = allCases<DAWSnap>();
// The user default that keeps the chosen snap (its text form), beat when missing.
inline constexpr std::string_view userDefaultsKey = "dawSnap";
inline constexpr DAWSnap defaultSnap = DAWSnap::beat;
inline constexpr std::string_view menuHelp = "What dragged regions snap to";
}  // namespace DAWSnaps

// "Bar", "Beat", "½ Beat", "¼ Beat", "Off".
std::string_view label(DAWSnap snap);

// Bar and beat lengths of a meter. A beat count or unit below 1 counts as 1, so no meter
// read from a file reaches a division by zero.
namespace DAWGrid {

QuarterNotes beatQuarters(TimeSignature meter);
QuarterNotes barQuarters(TimeSignature meter);
// 0 for off.
QuarterNotes step(DAWSnap snap, TimeSignature meter);
// To the nearest line of the step (halves away from zero), never below 0.
QuarterNotes snap(QuarterNotes position, DAWSnap snap, TimeSignature meter);
// The whole bars a region's editor shows for material this long: rounded up, a hair past a
// bar line counting as on it, at least 1.
std::int64_t editorBars(QuarterNotes length, TimeSignature meter);

}  // namespace DAWGrid

}  // namespace cadrillo
