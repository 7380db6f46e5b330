/*
 * Spells each pitch of a staff at construction and decides which accidentals print. The
 * constructor lines up the events of all measures and walks them forward, because a tie needs the
 * finished notes of the event before and an accidental stays in force until the bar ends.
 * Afterwards notes just reads the stored result.
 */
#include "core/score/StaffSpelling.h"

#include <unordered_map>

#include "core/score/SpellingIndex.h"

namespace cadrillo {

namespace {

struct EventAt {
    std::size_t measure = 0;
    std::size_t event = 0;
};

// The written first pitch of the first event with pitches after `from`.
std::optional<int> nextPitch(const std::vector<ScoreMeasure>& measures,
                             const std::vector<EventAt>& order, std::size_t from, int shift) {
    // Events without pitches are passed over, also across bar lines.
    for (std::size_t j = from + 1; j < order.size(); ++j) {
        const ScoreEvent& later = measures[order[j].measure].events[order[j].event];
        if (!later.pitches.empty()) return static_cast<int>(later.pitches.front()) + shift;
    }
    return std::nullopt;
}

}  // namespace

StaffSpelling::StaffSpelling(const std::vector<ScoreMeasure>& measures,
                             const ScoreStaffSetup& setup, ScoreTicks barTicks) {
    const SpellingIndex stored(setup.spellings);
    std::vector<EventAt> order;
    // Sized before the walk, so the indexes match the measures and previousNotes stays valid while
    // notes are added to other events.
    notes_.resize(measures.size());
    for (std::size_t m = 0; m < measures.size(); ++m) {
        notes_[m].resize(measures[m].events.size());
        for (std::size_t i = 0; i < measures[m].events.size(); ++i)
            order.push_back({m, i});
    }

    std::unordered_map<int, int> inForce;  // diatonic step to alteration
    for (std::size_t k = 0; k < order.size(); ++k) {
        const auto [m, i] = order[k];
        // Accidentals lapse at the bar line, where the key applies again.
        if (k == 0 || m != order[k - 1].measure) inForce.clear();
        const ScoreEvent& event = measures[m].events[i];
        if (event.pitches.empty()) continue;

        const ScoreEvent* previous = nullptr;
        const std::vector<SpelledNote>* previousNotes = nullptr;
        if (k > 0) {
            const EventAt before = order[k - 1];
            const ScoreEvent& candidate = measures[before.measure].events[before.event];
            // Just the event directly before can be tied from, even when it lies in the previous
            // bar.
            if (candidate.tiedToNext) {
                previous = &candidate;
                previousNotes = &notes_[before.measure][before.event];
            }
        }
        // Chords get no next pitch, so the key alone sets their lean.
        const std::optional<int> next =
            event.pitches.size() == 1 ? nextPitch(measures, order, k, setup.shift) : std::nullopt;
        // Stored spellings go by absolute tick: with bars of 192, start 48 in measure 2 is 432.
        const ScoreTicks tick = static_cast<std::int64_t>(m) * barTicks + event.start;
        std::vector<SpelledNote>& out = notes_[m][i];
        for (const std::int64_t pitch : event.pitches) {
            SpelledNote note;
            // A note tied over keeps the spelling it was tied from, and prints nothing.
            std::optional<SpelledPitch> tiedFrom;
            if (previous)
                for (std::size_t p = 0; p < previous->pitches.size(); ++p)
                    if (previous->pitches[p] == pitch && p < previousNotes->size()) {
                        tiedFrom = (*previousNotes)[p].spelled;
                        break;
                    }
            const int written = static_cast<int>(pitch) + setup.shift;
            note.spelled =
                tiedFrom ? *tiedFrom : stored.spell(written, {tick, pitch}, setup.key, next);
            const int step = note.spelled.diatonicStep();
            // The alteration is in force though nothing prints. After an F sharp tied into a C
            // major bar, another F sharp there prints no sign, but an F natural does.
            if (tiedFrom) {
                inForce[step] = note.spelled.alter;
            } else {
                // The step includes the octave, so an F sharp does not affect the F an octave
                // higher.
                const auto state = inForce.find(step);
                const int current =
                    state != inForce.end()
                        ? state->second
                        : KeySignature::accidental(note.spelled.letter, setup.key.fifths);
                // In G major an F natural differs from the key's 1 and prints 0; a later F sharp
                // in that bar then prints 1.
                if (note.spelled.alter != current) {
                    note.accidental = note.spelled.alter;
                    inForce[step] = note.spelled.alter;
                }
            }
            out.push_back(note);
        }
    }
}

const std::vector<SpelledNote>& StaffSpelling::notes(std::size_t measure, std::size_t event) const {
    // Static, so the reference returned for an index out of range stays valid.
    static const std::vector<SpelledNote> none;
    if (measure >= notes_.size() || event >= notes_[measure].size()) return none;
    return notes_[measure][event];
}

}  // namespace cadrillo
