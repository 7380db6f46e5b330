/*
 * Moves a part's score settings along with its notes, working on a copy so that the source stays
 * as it was. Each list of ticks is filtered first and moved second; detail, clef, instrument and
 * unknown lines pass through as they are.
 */
#include "core/score/ScoreSettings.h"

#include <algorithm>

namespace cadrillo {

namespace {

// Keeps the entries whose tick lands at 0 or later, moved.
template <class T, class Move>
void shiftAll(std::vector<T>& list, ScoreTicks by, Move tickOf) {
    // The test adds the shift itself, so it has to run before the loop below; afterwards the shift
    // would count twice.
    std::erase_if(list, [&](T& item) { return tickOf(item) + by < ScoreTicks(0); });
    for (T& item : list)
        tickOf(item) += by;
}

}  // namespace

ScoreSettings ScoreSettings::shifted(ScoreTicks by) const {
    ScoreSettings out = *this;
    auto tick = [](auto& item) -> ScoreTicks& { return item.tick; };
    shiftAll(out.spellings, by, tick);
    shiftAll(out.concertSpellings, by, tick);
    shiftAll(out.marks.dynamics, by, tick);
    shiftAll(out.marks.articulations, by, tick);
    for (auto& mark : out.marks.articulations)
        mark.articulations = ArticulationMark::normalized(mark.articulations);
    // The start alone decides: moved by -240, a hairpin from 0 to 480 goes entirely and is not cut
    // to begin at 0. Slurs follow the same rule.
    std::erase_if(out.marks.hairpins,
                  [&](const HairpinMark& h) { return h.start + by < ScoreTicks(0); });
    for (HairpinMark& h : out.marks.hairpins) {
        h.start += by;
        h.end += by;
    }
    std::erase_if(out.marks.slurs, [&](const SlurMark& s) { return s.start + by < ScoreTicks(0); });
    for (SlurMark& s : out.marks.slurs) {
        s.start += by;
        s.end += by;
    }
    shiftAll(out.texts.chords, by, tick);
    shiftAll(out.texts.lyrics, by, tick);
    shiftAll(out.texts.rehearsals, by, tick);
    shiftAll(out.texts.tempos, by, tick);
    shiftAll(out.texts.staffTexts, by, tick);
    return out;
}

}  // namespace cadrillo
