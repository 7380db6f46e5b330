#pragma once

// The working state that the passes of ScoreLayout::layOut share during one call, and
// the passes themselves, each group in its own file. Private to the layout.

#include <cstdint>
#include <vector>

#include "core/score/ScoreLayout.h"

namespace cadrillo::ScoreLayout {

// Heads of every value but the whole note are this wide; a whole note is 1.69.
inline constexpr double blackHeadWidth = 1.18;
inline constexpr double wholeHeadWidth = 1.69;

inline double headWidth(const ScoreEvent& event) {
    return event.value == NoteValue::whole ? wholeHeadWidth : blackHeadWidth;
}
inline bool hasStem(const Placed& e) {
    return !e.notes.empty() && e.event.value != NoteValue::whole;
}

// A column of a measure: a tick where events start and its x at natural width.
struct Column {
    ScoreTicks tick{0};
    double offset = 0;
};

struct Engraving {
    const ScoreReading& reading;
    const Input& input;

    ScoreTicks barTicks{192};
    ScoreTicks beatTicks{48};  // never 0
    std::vector<TempoMark> tempos;
    std::vector<ScoreStaffSetup> setups;  // one per engraved staff
    std::size_t staffCount = 0;
    std::int64_t measureCount = 0;
    std::vector<std::vector<Placed>> placed;  // per staff

    MultiRests multi;
    std::vector<std::vector<Column>> columns;  // per measure
    std::vector<double> naturalWidths;         // per measure
    LabelWidths labels;
    double keyWidth = 0;
    double timeWidth = 0;
    std::vector<std::vector<std::int64_t>> systems;  // measure indices
    std::vector<MeasureLayout> measures;             // per measure

    std::vector<TextRows> textRows;                  // per system
    std::vector<std::vector<double>> dynamicsLines;  // per system, per staff

    ScorePage page;

    Engraving(const ScoreReading& reading, const Input& input) : reading(reading), input(input) {}

    ScoreTicks tickOf(const Placed& e) const { return e.measure * barTicks + e.event.start; }
    double header(bool firstSystem) const;
    double nameWidth(bool firstSystem) const { return firstSystem ? labels.first : labels.later; }
    // The middle of a staff on the system of a measure.
    double middle(std::int64_t staff, std::int64_t measure) const;
    std::int64_t systemOf(std::int64_t measure) const {
        return measures[static_cast<std::size_t>(measure)].system;
    }
};

// Tempo marks, staff setups and the placed events with spelled notes and accidentals.
void prepareNotes(Engraving& e);
// Multi-measure rests, columns, natural widths, the header, line breaking, stretching.
void spaceMeasures(Engraving& e);
// Vertical extents, hidden staves, staff middles, text rows, the page height and the
// frame of every system with its measure frames and anchors.
void stackSystems(Engraving& e);
// Event x, stem directions, beam groups, seconds, stem ends and beams of one staff.
void setStemsAndBeams(Engraving& e, std::vector<Placed>& staff);
// The stem line and the flag of one event.
void drawStemAndFlag(Engraving& e, const Placed& event);
// The number 3 over each run of triplets of one staff.
void drawTripletNumbers(Engraving& e, const std::vector<Placed>& staff);
// Heads, accidentals, dots, ledger lines, stems, flags and rests of one staff, then its
// triplet numbers and its ties.
void drawStaff(Engraving& e, const std::vector<Placed>& staff);

}  // namespace cadrillo::ScoreLayout
