// The first passes of the engraving: tempo marks, staff setups, and every event placed
// with its notes spelled, put on the staff and given the accidentals they print.

#include <algorithm>
#include <unordered_map>

#include "core/score/ScoreEngraving.h"

namespace cadrillo {

namespace {

using ScoreLayout::Engraving;
using ScoreLayout::Note;
using ScoreLayout::Placed;

std::vector<TempoMark> tempoMarks(const Engraving& e) {
    std::vector<TempoMark> tempos = e.input.texts.tempos;
    const bool atStart = std::any_of(tempos.begin(), tempos.end(),
                                     [](const TempoMark& t) { return t.tick == ScoreTicks(0); });
    if (e.input.tempo && !atStart) tempos.push_back({ScoreTicks(0), *e.input.tempo, ""});
    return tempos;
}

std::vector<ScoreStaffSetup> staffSetups(const Engraving& e) {
    if (e.input.setups) return *e.input.setups;
    std::vector<ScoreStaffSetup> setups;
    for (StaffClef clef : staffClefs(e.input.clef)) {
        ScoreStaffSetup setup;
        setup.clef = clef;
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

void spellStaff(const Engraving& e, const ScoreStaffSetup& setup, std::vector<Placed>& staff) {
    const SpellingIndex stored(setup.spellings);

    std::unordered_map<int, int> inForce;  // diatonic step to alteration
    for (std::size_t i = 0; i < staff.size(); ++i) {
        Placed& placed = staff[i];
        if (i == 0 || placed.measure != staff[i - 1].measure) inForce.clear();
        const auto& pitches = placed.event.pitches;
        if (pitches.empty()) continue;

        const Placed* previous = i > 0 && staff[i - 1].event.tiedToNext ? &staff[i - 1] : nullptr;
        std::optional<int> next;
        if (pitches.size() == 1) {
            for (std::size_t j = i + 1; j < staff.size(); ++j) {
                if (staff[j].event.pitches.empty()) continue;
                next = static_cast<int>(staff[j].event.pitches.front()) + setup.shift;
                break;
            }
        }
        const ScoreTicks tick = e.tickOf(placed);
        for (std::size_t k = 0; k < pitches.size(); ++k) {
            const std::int64_t pitch = pitches[k];
            const int written = static_cast<int>(pitch) + setup.shift;
            Note note;
            note.pitch = pitch;
            if (k < placed.event.sources.size()) note.sources = placed.event.sources[k];

            // A note tied over keeps the spelling it was tied from, and prints nothing.
            const Note* tiedFrom = nullptr;
            if (previous) {
                const auto found = std::find_if(previous->notes.begin(), previous->notes.end(),
                                                [&](const Note& n) { return n.pitch == pitch; });
                if (found != previous->notes.end()) tiedFrom = &*found;
            }
            if (tiedFrom) {
                note.spelled = tiedFrom->spelled;
            } else {
                note.spelled = stored.spell(written, {tick, pitch}, setup.key, next);
            }
            const int step = note.spelled.diatonicStep();
            note.p = step - middleLineStep(setup.clef);

            if (tiedFrom) {
                inForce[step] = note.spelled.alter;
            } else {
                const auto state = inForce.find(step);
                const int current =
                    state != inForce.end()
                        ? state->second
                        : KeySignature::accidental(note.spelled.letter, setup.key.fifths);
                if (note.spelled.alter != current) {
                    note.accidental = note.spelled.alter;
                    inForce[step] = note.spelled.alter;
                }
            }
            placed.notes.push_back(std::move(note));
        }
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
        spellStaff(e, e.setups[s], staff);
    }
}

}  // namespace cadrillo
