// The first passes of the engraving: tempo marks, staff setups, and every event placed
// with its notes spelled, put on the staff and given the accidentals they print.

#include <algorithm>

#include "core/score/ScoreEngraving.h"
#include "core/score/StaffSpelling.h"

namespace cadrillo {

namespace {

using ScoreLayout::Engraving;
using ScoreLayout::Note;
using ScoreLayout::Placed;

// Builds the event lists that the later layout passes work on. prepareNotes first settles the
// tempos and staff setups, then limits the layout to staves that have both a reading and a setup.
// It flattens each staff's measures into one list of Placed events in measure order and hands that
// list to spellStaff. spellStaff matches events to spellings by counting within each measure, so
// the list must stay in reading order until it has run.
std::vector<TempoMark> tempoMarks(const Engraving& e) {
    std::vector<TempoMark> tempos = e.input.texts.tempos;
    const bool atStart = std::any_of(tempos.begin(), tempos.end(),
                                     [](const TempoMark& t) { return t.tick == ScoreTicks(0); });
    if (e.input.tempo && !atStart) tempos.push_back({ScoreTicks(0), *e.input.tempo, ""});
    return tempos;
}

std::vector<ScoreStaffSetup> staffSetups(const Engraving& e) {
    // Setups given in the input win outright; the separate clef, key, transposition, spellings and
    // range are then not read here.
    if (e.input.setups) return *e.input.setups;
    std::vector<ScoreStaffSetup> setups;
    for (StaffClef clef : staffClefs(e.input.clef)) {
        ScoreStaffSetup setup;
        setup.clef = clef;
        // A percussion staff keeps the default key, shift, spellings and range of ScoreStaffSetup.
        if (clef != StaffClef::percussion) {
            setup.key = e.input.key;
            setup.shift = e.input.transposition + octaveShift(e.input.clef);
            setup.spellings = e.input.spellings;
            setup.range = e.input.range;
        }
        setups.push_back(std::move(setup));
    }
    return setups;
}

void spellStaff(const Engraving& e, const std::vector<ScoreMeasure>& measures,
                const ScoreStaffSetup& setup, std::vector<Placed>& staff) {
    const StaffSpelling spelling(measures, setup, e.barTicks);
    std::size_t index = 0;  // the event's index in its measure
    for (std::size_t i = 0; i < staff.size(); ++i) {
        Placed& placed = staff[i];
        if (i > 0 && placed.measure != staff[i - 1].measure) index = 0;
        // The index advances for events without pitches too, so it stays in step with the event's
        // place in its measure.
        const auto& notes = spelling.notes(static_cast<std::size_t>(placed.measure), index++);
        const auto& pitches = placed.event.pitches;
        for (std::size_t k = 0; k < pitches.size() && k < notes.size(); ++k) {
            Note note;
            note.pitch = pitches[k];
            if (k < placed.event.sources.size()) note.sources = placed.event.sources[k];
            note.spelled = notes[k].spelled;
            note.accidental = notes[k].accidental;
            // Positions count diatonic steps from the middle line, positive upward. A position p
            // is later drawn at m - 0.5 * p, so 2 lies one staff space above the line at m.
            note.p = note.spelled.diatonicStep() - middleLineStep(setup.clef);
            placed.notes.push_back(std::move(note));
        }
        // Sorting lowest first lets the stem code take front() as the bottom note and back() as
        // the top one.
        std::stable_sort(placed.notes.begin(), placed.notes.end(),
                         [](const Note& a, const Note& b) { return a.p < b.p; });
    }
}

}  // namespace

void ScoreLayout::prepareNotes(Engraving& e) {
    e.tempos = tempoMarks(e);
    e.setups = staffSetups(e);
    e.staffCount = std::min(e.reading.staves.size(), e.setups.size());
    e.setups.resize(e.staffCount);
    // The measure count comes from the longest staff read, including staves beyond staffCount, so
    // a shorter staff simply has no events in the last measures.
    e.measureCount = 0;
    for (const auto& staff : e.reading.staves)
        e.measureCount = std::max(e.measureCount, static_cast<std::int64_t>(staff.size()));

    e.placed.assign(e.staffCount, {});
    for (std::size_t s = 0; s < e.staffCount; ++s) {
        const auto& measures = e.reading.staves[s];
        auto& staff = e.placed[s];
        for (std::size_t m = 0; m < measures.size(); ++m) {
            for (const ScoreEvent& event : measures[m].events) {
                Placed placed;
                placed.staff = static_cast<std::int64_t>(s);
                placed.measure = static_cast<std::int64_t>(m);
                placed.event = event;
                staff.push_back(std::move(placed));
            }
        }
        spellStaff(e, measures, e.setups[s], staff);
    }
}

}  // namespace cadrillo
