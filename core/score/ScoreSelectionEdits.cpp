// The score edits of selected notes and the caret steps.

#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <tuple>
#include <utility>

#include "core/score/PlacementIndex.h"
#include "core/score/ScoreEditing.h"
#include "core/score/ScoreMeter.h"
#include "core/score/Speller.h"

namespace cadrillo {

namespace {

// Selections and placements hold plain indices into the note list. One that no longer fits is
// skipped by the edits below, which matters because noteAt does no checking itself.
bool isValid(std::int64_t index, const std::vector<PartNote>& notes) {
    return index >= 0 && index < static_cast<std::int64_t>(notes.size());
}

PartNote& noteAt(std::vector<PartNote>& notes, std::int64_t index) {
    return notes[static_cast<std::size_t>(index)];
}

// The note becomes what the score shows from its written tick.
void settle(PartNote& note, ScoreTicks tick, ScoreTicks length) {
    note.start = toQuarterNotes(tick);
    note.length = toQuarterNotes(length);
    // The offsets go together with the old start and length, leaving the note with just its
    // written position.
    note.quantizeOffset.reset();
    note.gateOffset.reset();
}

NoteSelection without(const NoteSelection& selection, const NoteSelection& removed) {
    NoteSelection out;
    // std::set_difference needs both selections in ascending order.
    std::set_difference(selection.begin(), selection.end(), removed.begin(), removed.end(),
                        std::inserter(out, out.end()));
    return out;
}

// Gives each selected note with a placement the length `lengthOf` finds for it, and
// removes the unselected notes written inside that length on the same staff.
ScoreEditResult relength(const NoteSelection& selection, const ScoreEditContext& context,
                         const std::function<ScoreTicks(const ScorePlacement&)>& lengthOf) {
    // Edits go to a copy while positions come from the unchanged reading, so the order in which
    // selected notes are handled does not affect which notes are covered.
    std::vector<PartNote> notes = context.notes;
    const PlacementIndex placements(context.reading);
    NoteSelection removed;
    for (std::int64_t index : selection) {
        if (!isValid(index, notes)) continue;
        const ScorePlacement* p = placements.find(index);
        if (!p) continue;
        const ScoreTicks length = lengthOf(*p);
        settle(noteAt(notes, index), p->tick, length);
        for (std::int64_t other = 0; other < static_cast<std::int64_t>(notes.size()); ++other) {
            if (selection.count(other)) continue;
            const ScorePlacement* q = placements.find(other);
            // Both bounds are strict. A note at 48 given a length of 96 removes unselected notes
            // at 72, but not those sharing tick 48 or starting at 144. Selected notes are never
            // removed here.
            if (q && q->staff == p->staff && q->tick > p->tick && q->tick < p->tick + length)
                removed.insert(other);
        }
    }
    return ScoreEditing::finish(notes, removed, without(selection, removed), std::nullopt);
}

}  // namespace

ScoreEditResult ScoreEditing::changeLength(const NoteSelection& selection, ScoreTicks ticks,
                                           const ScoreEditContext& context) {
    // A length of zero or less becomes one tick, so the note does not vanish.
    const ScoreTicks length = std::max(ticks, ScoreTicks(1));
    return relength(selection, context, [&](const ScorePlacement&) { return length; });
}

ScoreEditResult ScoreEditing::toggleDot(const NoteSelection& selection,
                                        const ScoreEditContext& context) {
    return relength(selection, context, [](const ScorePlacement& p) -> ScoreTicks {
        // The length on show decides, not the played one, so a note cut by the next chord is
        // dotted from its cut length.
        const std::int64_t d = (p.shownEnd - p.tick).value();
        // These are the dotted eighth, quarter and half, which lose their dot: 72 becomes 48.
        // Other lengths grow by half, rounded down, so 48 becomes 72.
        if (d == 36 || d == 72 || d == 144) return ScoreTicks(d * 2 / 3);
        // Keeps at least one tick when the shown length is 1 or less.
        if (3 * d <= 3) return ScoreTicks(1);
        return ScoreTicks(3 * d / 2);
    });
}

ScoreEditResult ScoreEditing::tie(const NoteSelection& selection, const ScoreEditContext& context) {
    std::vector<PartNote> notes = context.notes;
    const PlacementIndex placements(context.reading);
    NoteSelection partners;
    for (std::int64_t index : selection) {
        // A note already taken as a partner is going to be removed, so it must not start a tie of
        // its own.
        if (!isValid(index, notes) || partners.count(index)) continue;
        const ScorePlacement* p = placements.find(index);
        if (!p) continue;
        std::optional<ScoreTicks> nextTick;
        // Finds the nearest later chord on the staff. Only that chord is searched for the same
        // pitch, so a tie cannot jump over a chord in between.
        for (const ScorePlacement& q : context.reading.placements)
            if (q.shown && q.staff == p->staff && q.tick > p->tick &&
                (!nextTick || q.tick < *nextTick))
                nextTick = q.tick;
        if (!nextTick) continue;
        const ScorePlacement* partner = nullptr;
        for (const ScorePlacement& q : context.reading.placements) {
            if (!q.shown || q.staff != p->staff || q.tick != *nextTick || !isValid(q.index, notes))
                continue;
            if (noteAt(notes, q.index).pitch == noteAt(notes, index).pitch) {
                partner = &q;
                break;
            }
        }
        if (!partner) continue;
        // The two notes become one that lasts until the partner's shown end: a note at 0 with a
        // partner from 48 to 96 gets a length of 96, and the partner is removed afterwards.
        settle(noteAt(notes, index), p->tick, partner->shownEnd - p->tick);
        partners.insert(partner->index);
    }
    // Without a partner no note was changed, so the original notes and selection are returned
    // directly.
    if (partners.empty()) return {context.notes, selection, std::nullopt};
    return finish(notes, partners, without(selection, partners), std::nullopt);
}

ScoreEditResult ScoreEditing::transpose(const NoteSelection& selection, int semitones,
                                        const ScoreEditContext& context) {
    std::vector<PartNote> notes = context.notes;
    const PlacementIndex placements(context.reading);
    for (std::int64_t index : selection) {
        if (!isValid(index, notes)) continue;
        PartNote& note = noteAt(notes, index);
        // The sum is formed as an int and clamped before narrowing, so 127 raised by 1 stays 127
        // instead of wrapping round.
        note.pitch = static_cast<std::uint8_t>(std::clamp(note.pitch + semitones, 0, 127));
        // A note without a placement still changes pitch but keeps its own timing.
        if (const ScorePlacement* p = placements.find(index))
            settle(note, p->tick, p->shownEnd - p->tick);
    }
    return finish(notes, {}, selection, std::nullopt);
}

ScoreEditing::SpellResult ScoreEditing::spell(const NoteSelection& selection, bool up,
                                              const ScoreEditContext& context) {
    const int s = up ? 1 : -1;
    SpellResult result{transpose(selection, s, context), {}};
    const PlacementIndex placements(context.reading);
    for (std::int64_t index : selection) {
        if (!isValid(index, context.notes)) continue;
        const ScorePlacement* p = placements.find(index);
        if (!p) continue;
        // Taken from the original notes, not the transposed result, so the semitone is added just
        // once. The stored spelling leaves the octave shift out, and its pitch can then be
        // compared with note pitches in keptSpellings.
        const int pitch = context.notes[static_cast<std::size_t>(index)].pitch;
        const SpelledPitch written = Speller::spell(pitch + context.octaveShift, context.key);
        // The letter is kept and only the alteration moves: a written C raised becomes C sharp,
        // not D flat. Beyond a double sharp or double flat no spelling is recorded, though the
        // pitch still changes.
        const int alter = written.alter + s;
        if (std::abs(alter) > 2) continue;
        result.spellings.push_back({p->tick, std::clamp(pitch + s, 0, 127), written.letter, alter});
    }
    // The selection runs by note index, which need not follow the ticks.
    std::stable_sort(result.spellings.begin(), result.spellings.end(),
                     [](const ScoreSpelling& a, const ScoreSpelling& b) {
                         return std::tie(a.tick, a.pitch) < std::tie(b.tick, b.pitch);
                     });
    return result;
}

std::vector<ScoreSpelling> ScoreEditing::keptSpellings(const std::vector<ScoreSpelling>& spellings,
                                                       const ScoreEditContext& context) {
    // A spelling survives only while a shown note has exactly its tick and pitch, so moving or
    // transposing the note drops it.
    std::set<std::pair<std::int64_t, std::int64_t>> shown;
    for (const ScorePlacement& p : context.reading.placements)
        if (p.shown && isValid(p.index, context.notes))
            shown.emplace(p.tick.value(), context.notes[static_cast<std::size_t>(p.index)].pitch);
    std::vector<ScoreSpelling> kept;
    for (const ScoreSpelling& spelling : spellings)
        if (shown.count({spelling.tick.value(), spelling.pitch})) kept.push_back(spelling);
    return kept;
}

ScoreEditing::StepResult ScoreEditing::step(const NoteSelection& selection,
                                            std::optional<ScoreCaret> caret, bool forward,
                                            const ScoreEditContext& context) {
    const PlacementIndex placements(context.reading);
    // Stepping starts from the earliest placed note of the selection. If none has a placement, the
    // caret is used instead.
    const ScorePlacement* reference = nullptr;
    for (std::int64_t index : selection) {
        if (!isValid(index, context.notes)) continue;
        const ScorePlacement* p = placements.find(index);
        if (p && (!reference || p->tick < reference->tick)) reference = p;
    }

    if (reference) {
        std::optional<ScoreTicks> target;
        for (const ScorePlacement& q : context.reading.placements) {
            if (!q.shown || q.staff != reference->staff) continue;
            const bool beyond = forward ? q.tick > reference->tick : q.tick < reference->tick;
            const bool nearer = !target || (forward ? q.tick < *target : q.tick > *target);
            if (beyond && nearer) target = q.tick;
        }
        // At the first or last chord of the staff, selection and caret stay as they are.
        if (!target) return {selection, caret};
        // The whole chord at the target tick is selected, and the caret is cleared.
        NoteSelection chord;
        for (const ScorePlacement& q : context.reading.placements)
            if (q.shown && q.staff == reference->staff && q.tick == *target) chord.insert(q.index);
        return {chord, std::nullopt};
    }

    const auto& staves = context.reading.staves;
    if (!caret || caret->staff < 0 || caret->staff >= static_cast<std::int64_t>(staves.size()))
        return {selection, caret};
    const ScoreTicks bar = barTicks(context.timeSignature);
    const auto& measures = staves[static_cast<std::size_t>(caret->staff)];
    std::optional<ScoreTicks> target;
    for (std::size_t m = 0; m < measures.size(); ++m) {
        for (const ScoreEvent& event : measures[m].events) {
            // Event starts count from their own measure, so the measure's offset is added: with
            // bars of 192, start 48 in the measure with index 2 is tick 432. Rests are events too,
            // so the caret stops at them.
            const ScoreTicks at = bar * static_cast<std::int64_t>(m) + event.start;
            const bool beyond = forward ? at > caret->tick : at < caret->tick;
            const bool nearer = !target || (forward ? at < *target : at > *target);
            if (beyond && nearer) target = at;
        }
    }
    // Past the last event the caret moves to the end of the staff's measures, and before the first
    // it goes to tick 0.
    if (!target)
        target = forward ? bar * static_cast<std::int64_t>(measures.size()) : ScoreTicks(0);
    return {{}, ScoreCaret{caret->staff, *target}};
}

}  // namespace cadrillo
