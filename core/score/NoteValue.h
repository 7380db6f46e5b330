#pragma once

// A written note value; its number is its length in score ticks.

#include <array>
#include <cstdint>
#include <optional>

#include "core/model/TimeUnits.h"

namespace cadrillo {

enum class NoteValue : std::int64_t {
    whole = 192,
    half = 96,
    quarter = 48,
    eighth = 24,
    sixteenth = 12,
};

inline constexpr std::array<NoteValue, 5> allNoteValues{
    NoteValue::whole, NoteValue::half, NoteValue::quarter, NoteValue::eighth, NoteValue::sixteenth};

constexpr ScoreTicks ticks(NoteValue value) {
    return ScoreTicks(static_cast<std::int64_t>(value));
}

// Exactly 192, 96, 48, 24 or 12; none for any other length.
std::optional<NoteValue> noteValueFromTicks(ScoreTicks ticks);

// Only quarters and eighths are written as triplets.
constexpr bool takesTriplet(NoteValue value) {
    return value == NoteValue::quarter || value == NoteValue::eighth;
}

}  // namespace cadrillo
