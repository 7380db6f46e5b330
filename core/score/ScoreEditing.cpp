/*
 * Turns a part's notes and a command into a new note list, selection and caret, leaving the
 * caller's context untouched. Edits work by old index: makeRoom or the selection names the notes
 * to go, a new note is appended at the end, and finish then drops, sorts and renumbers. Until
 * finish runs, no note may be erased or moved, since placements and selections refer to old
 * positions. Carets count ticks, 48 to a quarter note, while notes store quarter notes.
 */
#include "core/score/ScoreEditing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/score/PlacementIndex.h"

namespace cadrillo {

namespace {

constexpr double tolerance = 1e-6;

int clampPitch(int pitch) {
    return std::clamp(pitch, 0, 127);
}

bool isValid(std::int64_t index, const std::vector<PartNote>& notes) {
    return index >= 0 && index < static_cast<std::int64_t>(notes.size());
}

PartNote& noteAt(std::vector<PartNote>& notes, std::int64_t index) {
    return notes[static_cast<std::size_t>(index)];
}
const PartNote& noteAt(const std::vector<PartNote>& notes, std::int64_t index) {
    return notes[static_cast<std::size_t>(index)];
}

PartNote newNote(int pitch, ScoreTicks tick, ScoreTicks ticks, std::uint8_t velocity) {
    return PartNote(static_cast<std::uint8_t>(clampPitch(pitch)), toQuarterNotes(tick),
                    toQuarterNotes(ticks), velocity);
}

// Where the notes written on the staff from `tick` to `end` make room: those written
// there go, one sounding across `tick` ends there.
NoteSelection makeRoom(std::vector<PartNote>& notes, std::int64_t staff, ScoreTicks tick,
                       ScoreTicks end, const ScoreEditContext& context) {
    // Only lengths change in place; removals are returned as indices, so the list keeps its
    // positions.
    NoteSelection removed;
    const double caret = static_cast<double>(tick.value());
    for (const ScorePlacement& p : context.reading.placements) {
        if (p.staff != staff || !isValid(p.index, notes)) continue;
        PartNote& note = noteAt(notes, p.index);
        if (p.tick >= tick && p.tick < end) {
            removed.insert(p.index);
        } else if (p.tick < tick &&
                   (note.start.value() + note.length.value()) * 48 > caret + tolerance) {
            // A note from 0 lasting 2 quarters, with the caret at tick 48, ends at 96 and is cut
            // to 48 / 48 - 0 = 1.
            const double cut = caret / 48 - note.start.value();
            // A note shown before the caret may be stored at or after it; a cut would leave it no
            // length, so it goes.
            if (cut <= tolerance) {
                removed.insert(p.index);
            } else {
                note.length = QuarterNotes(cut);
                note.gateOffset.reset();
            }
        }
    }
    return removed;
}

}  // namespace

int ScoreEditing::pitchAtStaffStep(int step, std::int64_t staff, const ScoreEditContext& context) {
    const auto& clefs = context.clefs;
    StaffClef clef = StaffClef::g;
    if (!clefs.empty())
        clef = clefs[static_cast<std::size_t>(
            std::clamp<std::int64_t>(staff, 0, static_cast<std::int64_t>(clefs.size()) - 1))];
    // Step 0 on a bass staff gives 22: octave 3, letter 1 (D), so 4 * 12 + 2 = 50 before the key's
    // accidental and the octave shift.
    const int n = step + middleLineStep(clef);
    // Rounding down keeps the letter in 0 to 6 for negative n: -1 gives octave -1 and letter 6,
    // where integer division would give letter -1, outside the table.
    const int octave = static_cast<int>(std::floor(n / 7.0));
    const int letter = n - 7 * octave;
    const int written =
        (octave + 1) * 12 + naturalPitchClasses[letter] + context.key.accidental(letter);
    return clampPitch(written - context.octaveShift);
}

int ScoreEditing::letterPitch(int letter, std::optional<int> reference, std::int64_t staff,
                              const ScoreEditContext& context) {
    letter = std::clamp(letter, 0, 6);
    const int pc = context.key.pitchClass(letter);
    const int ref = reference ? *reference : pitchAtStaffStep(0, staff, context);
    const int w = ref + context.octaveShift;
    // The key's pitch class placed in the octave of w; the double remainder keeps that octave
    // right when w is negative.
    const int c = w - ((w % 12) + 12) % 12 + pc;
    // Starting from the lowest with a strict comparison lets ties go down: w 60 and pitch class 6
    // lie 6 away from both 54 and 66, and 54 stays.
    int best = c - 12;
    for (int candidate : {c, c + 12})
        if (std::abs(candidate - w) < std::abs(best - w)) best = candidate;
    return clampPitch(best - context.octaveShift);
}

ScoreEditResult ScoreEditing::finish(const std::vector<PartNote>& notes,
                                     const NoteSelection& removed, const NoteSelection& selection,
                                     std::optional<ScoreCaret> caret) {
    std::vector<std::int64_t> kept;
    std::vector<double> startOf(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (removed.count(static_cast<std::int64_t>(i))) continue;
        kept.push_back(static_cast<std::int64_t>(i));
        // Rounded starts are for sorting only; the notes keep their stored starts.
        startOf[i] = notes[i].roundedToTicks().start.value();
    }
    // The indices were gathered in ascending order, so a stable sort leaves equal notes in their
    // old order.
    std::stable_sort(kept.begin(), kept.end(), [&](std::int64_t a, std::int64_t b) {
        const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
        if (startOf[ua] != startOf[ub]) return startOf[ua] < startOf[ub];
        return notes[ua].pitch < notes[ub].pitch;
    });

    ScoreEditResult result;
    result.caret = caret;
    // Maps old index to new, -1 for a removed note. With note 1 of three removed and note 2 sorted
    // before note 0 it holds 1, -1, 0, so selecting 0 and 1 yields 1 alone.
    std::vector<std::int64_t> newPosition(notes.size(), -1);
    for (std::size_t position = 0; position < kept.size(); ++position) {
        result.notes.push_back(noteAt(notes, kept[position]));
        newPosition[static_cast<std::size_t>(kept[position])] = static_cast<std::int64_t>(position);
    }
    for (std::int64_t index : selection)
        if (isValid(index, notes) && newPosition[static_cast<std::size_t>(index)] >= 0)
            result.selection.insert(newPosition[static_cast<std::size_t>(index)]);
    return result;
}

ScoreEditResult ScoreEditing::writeNote(int pitch, std::int64_t staff, ScoreTicks tick,
                                        ScoreTicks ticks, const ScoreEditContext& context) {
    const ScoreTicks end = tick + ticks;
    // With a split at 60, pitch 59 goes to staff 1 and 60 to staff 0, whatever staff was passed.
    const std::int64_t target = context.split ? (pitch < *context.split ? 1 : 0) : staff;
    std::vector<PartNote> notes = context.notes;
    const NoteSelection removed = makeRoom(notes, target, tick, end, context);

    std::uint8_t velocity = 100;
    const PartNote* latest = nullptr;
    // The velocity comes from the latest unmuted, surviving note that starts at or before the
    // caret, on any staff. At equal starts the first in the list wins; with no such note it stays
    // 100.
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const PartNote& n = notes[i];
        if (n.muted || removed.count(static_cast<std::int64_t>(i))) continue;
        if (n.start.value() * 48 > static_cast<double>(tick.value())) continue;
        if (!latest || n.start > latest->start) latest = &n;
    }
    // Read before push_back, which may reallocate the list and leave the pointer dangling.
    if (latest) velocity = latest->velocity;

    notes.push_back(newNote(pitch, tick, ticks, velocity));
    const auto added = static_cast<std::int64_t>(notes.size()) - 1;
    return finish(notes, removed, {added}, ScoreCaret{target, end});
}

ScoreEditResult ScoreEditing::writeRest(std::int64_t staff, ScoreTicks tick, ScoreTicks ticks,
                                        const ScoreEditContext& context) {
    std::vector<PartNote> notes = context.notes;
    const NoteSelection removed = makeRoom(notes, staff, tick, tick + ticks, context);
    return finish(notes, removed, {}, ScoreCaret{staff, tick + ticks});
}

ScoreEditResult ScoreEditing::addToChord(int pitch, const NoteSelection& selection,
                                         const ScoreEditContext& context) {
    const auto& notes = context.notes;
    const PartNote* anchor = nullptr;
    std::int64_t anchorIndex = -1;
    for (std::int64_t index : selection) {
        if (!isValid(index, notes)) continue;
        const PartNote& n = noteAt(notes, index);
        if (!anchor || n.start < anchor->start) {
            anchor = &n;
            anchorIndex = index;
        }
    }
    if (!anchor) return {notes, selection, std::nullopt};

    PartNote added(static_cast<std::uint8_t>(clampPitch(pitch)), anchor->start, anchor->length,
                   anchor->velocity);
    // The shown place wins over the stored one: tick 96 to 144 becomes start 2, length 1. Without
    // a placement the anchor's stored times stay.
    if (auto p = context.reading.placement(anchorIndex)) {
        added.start = toQuarterNotes(p->tick);
        added.length = toQuarterNotes(p->shownEnd - p->tick);
    }
    std::vector<PartNote> changed = notes;
    changed.push_back(added);
    return finish(changed, {}, {static_cast<std::int64_t>(changed.size()) - 1}, std::nullopt);
}

ScoreEditResult ScoreEditing::remove(const NoteSelection& selection,
                                     const ScoreEditContext& context) {
    NoteSelection removed;
    std::optional<ScoreCaret> caret;
    ScoreTicks earliest{0};
    const PlacementIndex placements(context.reading);
    for (std::int64_t index : selection) {
        if (!isValid(index, context.notes)) continue;
        removed.insert(index);
        const ScorePlacement* p = placements.find(index);
        // A selected note without a placement is still removed but cannot set the caret.
        if (p && (!caret || p->tick < earliest)) {
            caret = ScoreCaret{p->staff, p->tick};
            earliest = p->tick;
        }
    }
    return finish(context.notes, removed, {}, caret);
}

std::optional<NoteValue> ScoreEditing::noteValue(int digit) {
    switch (digit) {
        case 1:
            return NoteValue::whole;
        case 2:
            return NoteValue::half;
        case 3:
            return NoteValue::quarter;
        case 4:
            return NoteValue::eighth;
        case 5:
            return NoteValue::sixteenth;
        default:
            return std::nullopt;
    }
}

}  // namespace cadrillo
