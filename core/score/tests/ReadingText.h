#pragma once

// Readings written as short text for tables: per event its value ("1", "2", "4", "8",
// "16"), "." per dot, "3:" before a triplet, "r" before a rest, "R" for a measure rest,
// "(n)" for a length that no value gives, "~" after a tie; events joined by spaces,
// measures by " | ", staves by " || ".

#include <string>
#include <vector>

#include "core/model/PartNote.h"
#include "core/score/ScoreReading.h"

namespace cadrillo::testsupport {

inline std::string eventText(const ScoreEvent& e) {
    if (e.measureRest) return "R";
    std::string out = e.isRest() ? "r" : "";
    if (e.triplet) out += "3:";
    out += std::to_string(192 / ticks(e.value).value());
    for (std::int64_t i = 0; i < e.dots; ++i)
        out += ".";
    std::int64_t expected = ticks(e.value).value();
    if (e.dots) expected += expected / 2;
    if (e.triplet) expected = expected * 2 / 3;
    if (expected != e.ticks.value()) out += "(" + std::to_string(e.ticks.value()) + ")";
    if (e.tiedToNext) out += "~";
    return out;
}

inline std::string staffText(const std::vector<ScoreMeasure>& staff) {
    std::string out;
    for (std::size_t m = 0; m < staff.size(); ++m) {
        if (m) out += " | ";
        for (std::size_t i = 0; i < staff[m].events.size(); ++i) {
            if (i) out += " ";
            out += eventText(staff[m].events[i]);
        }
    }
    return out;
}

inline std::string readingText(const ScoreReading& reading) {
    std::string out;
    for (std::size_t s = 0; s < reading.staves.size(); ++s) {
        if (s) out += " || ";
        out += staffText(reading.staves[s]);
    }
    return out;
}

// Notes as (pitch, start, length) in quarter notes.
struct N {
    int pitch;
    double start;
    double length;
};

inline std::vector<PartNote> notesOf(const std::vector<N>& list) {
    std::vector<PartNote> notes;
    for (const auto& n : list)
        notes.emplace_back(static_cast<std::uint8_t>(n.pitch), QuarterNotes(n.start),
                           QuarterNotes(n.length), 100);
    return notes;
}

}  // namespace cadrillo::testsupport
