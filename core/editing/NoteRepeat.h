#pragma once

// Note repeat: while recording with it on, a held key plays repeated notes at a rate; when
// recording ends each captured note is replaced by the notes repeated over its span.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/model/EnumCoding.h"
#include "core/model/PartNote.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

struct NoteRepeat {
    // Stored by case name; the part editor's rate menu lists them in this order.
    enum class Rate { quarter, eighth, eighthTriplet, sixteenth, sixteenthTriplet, thirtySecond };

    Rate rate = Rate::sixteenth;
    double gate = 0.5;                     // the part of each step a repeated note sounds
    std::optional<std::int64_t> velocity;  // none: the velocity the key was played with

    // A key held from `from` until `until`: one note on every step from the step nearest to
    // `from`, at least one, the last ending at the release but never shorter than
    // min(gate length, 0.05).
    static std::vector<PartNote> repeatedNotes(std::uint8_t pitch, std::int64_t playedVelocity,
                                               const NoteRepeat& settings, QuarterNotes from,
                                               QuarterNotes until);

    friend bool operator==(const NoteRepeat&, const NoteRepeat&) = default;
};

// "1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32".
std::string_view label(NoteRepeat::Rate rate);
QuarterNotes step(NoteRepeat::Rate rate);

template <>
struct EnumNames<NoteRepeat::Rate> {
    static constexpr std::array<std::pair<NoteRepeat::Rate, std::string_view>, 6> cases{{
        {NoteRepeat::Rate::quarter, "quarter"},
        {NoteRepeat::Rate::eighth, "eighth"},
        {NoteRepeat::Rate::eighthTriplet, "eighthTriplet"},
        {NoteRepeat::Rate::sixteenth, "sixteenth"},
        {NoteRepeat::Rate::sixteenthTriplet, "sixteenthTriplet"},
        {NoteRepeat::Rate::thirtySecond, "thirtySecond"},
    }};
};

}  // namespace cadrillo
