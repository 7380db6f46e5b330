/*
 * Changes note lengths and starts on a copy of the list and returns it as a NoteEdit. The
 * transforms and the stretch work out a wanted start and length for the selected notes and fit
 * both to the part through putBack. Legato and overlap removal look up where the next note begins
 * and write only lengths. The gate at the end covers the whole list without a selection and
 * records what it took off each length. Note count and order stay the same, so selection flags
 * made for the input also fit the result.
 */
#include "core/editing/NoteTiming.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/editing/EditingMath.h"

namespace cadrillo {

namespace {

constexpr QuarterNotes legatoGap = QuarterNotes(1.0 / 120);
constexpr QuarterNotes legatoOverlap = QuarterNotes(1.0 / 240);

using editing::oneTick;

// Kept inside the part: a start that leaves room for one tick, at least one tick long.
void putBack(PartNote& note, QuarterNotes start, QuarterNotes length, QuarterNotes partLength) {
    // The start is settled first because the room for the length depends on it. The inner maximum
    // keeps the upper limit at 0 for a part shorter than a tick, so the start never goes negative
    // there.
    note.start =
        std::min(std::max(start, QuarterNotes(0)), std::max(partLength - oneTick, QuarterNotes(0)));
    // In a part of 4 quarters, a note at 3 with length 2 is cut to 1. A zero or negative length
    // comes out as one tick.
    note.length = std::min(std::max(partLength - note.start, oneTick), std::max(length, oneTick));
}

// Sorted starts, to find the earliest one more than the tolerance after a position. NaN
// starts are left out: they have no place in an order.
class LaterStarts {
  public:
    void add(QuarterNotes start) {
        if (!std::isnan(start.value())) starts_.push_back(start);
    }
    // Must run after the last add and before the first lookup, since the binary search relies on
    // sorted starts.
    void finish() { std::sort(starts_.begin(), starts_.end()); }
    std::optional<QuarterNotes> after(QuarterNotes start) const {
        // Finds the first start strictly beyond the tolerance, so the note itself and the others
        // of its chord are passed over.
        auto next = std::upper_bound(starts_.begin(), starts_.end(),
                                     start + QuarterNotes(editing::tolerance));
        if (next == starts_.end()) return std::nullopt;
        return *next;
    }

  private:
    std::vector<QuarterNotes> starts_;
};

// The start of each note's next note under the scope, for the selected notes.
std::vector<std::optional<QuarterNotes>> nextStarts(const std::vector<PartNote>& notes,
                                                    const std::vector<bool>& selected,
                                                    NoteTiming::Scope scope) {
    using Scope = NoteTiming::Scope;
    // Indexed directly by pitch, with a slot for each value of an 8-bit pitch.
    std::array<LaterStarts, 256> byPitch;
    LaterStarts all;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (scope == Scope::repeated) {
            // Unselected notes are listed too, so a selected note can be bounded by an unselected
            // one of its pitch.
            byPitch[notes[i].pitch].add(notes[i].start);
        } else if (scope == Scope::following || selected[i]) {
            all.add(notes[i].start);
        }
    }
    all.finish();
    for (auto& starts : byPitch)
        starts.finish();
    // An entry stays empty both for an unselected note and for one with nothing after it; callers
    // leave either alone.
    std::vector<std::optional<QuarterNotes>> next(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (!selected[i]) continue;
        const auto& starts = scope == Scope::repeated ? byPitch[notes[i].pitch] : all;
        next[i] = starts.after(notes[i].start);
    }
    return next;
}

}  // namespace

namespace NoteTiming {

// The value counts only for the kinds that use it, so two doubleSpeed transforms are equal
// whatever value they carry.
bool operator==(const Transform& a, const Transform& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case Transform::Kind::fixedLength:
        case Transform::Kind::maximumLength:
        case Transform::Kind::minimumLength:
        case Transform::Kind::quantizeLength:
            return a.value == b.value;
        default:
            return true;
    }
}

NoteEdit transform(const std::vector<PartNote>& notes, const NoteSelection& selection,
                   const Transform& transform, QuarterNotes partLength) {
    using Kind = Transform::Kind;
    const auto selected = NoteEditing::selectedIndices(selection, notes);
    // Besides saving work, this guards the front() call below, which needs at least one index.
    if (selected.empty()) return NoteEdit::unchanged(notes, selection);
    partLength = editing::finiteOrZero(partLength);
    const QuarterNotes v = editing::finiteOrZero(transform.value);
    // The earliest and latest starts come from the input before anything moves, because the speed
    // and reverse kinds pivot on them for the whole selection.
    QuarterNotes first = notes[selected.front()].start;
    QuarterNotes last = first;
    for (auto i : selected) {
        first = std::min(first, notes[i].start);
        last = std::max(last, notes[i].start);
    }
    std::vector<PartNote> out = notes;
    for (auto i : selected) {
        auto& note = out[i];
        QuarterNotes start = note.start;
        QuarterNotes length = note.length;
        switch (transform.kind) {
            case Kind::fixedLength:
                length = v;
                break;
            case Kind::maximumLength:
                length = std::min(length, v);
                break;
            case Kind::minimumLength:
                length = std::max(length, v);
                break;
            // A short length can round to 0, so the result is raised to one step: with a step of
            // 0.5, 0.8 becomes 1 and 0.1 becomes 0.5.
            case Kind::quantizeLength:
                // A step that is not above 0 has nothing to round to.
                if (v > QuarterNotes(0)) length = std::max(editing::roundToGrid(length, v), v);
                break;
            case Kind::doubleSpeed:
                length = length * 0.5;
                // The earliest start stays put: starts 2 and 4 become 2 and 3.
                start = first + (start - first) * 0.5;
                break;
            case Kind::halfSpeed:
                length = length * 2.0;
                // Starts 2 and 4 become 2 and 6; a start pushed past the end is pulled back by
                // putBack.
                start = first + (start - first) * 2.0;
                break;
            case Kind::reversePosition:
                // Starts 1, 2 and 4 become 4, 3 and 1. Starts are mirrored, not ends, and lengths
                // stay.
                start = first + last - start;
                break;
        }
        putBack(note, start, length, partLength);
    }
    return NoteEdit::make(std::move(out), NoteEditing::selectionFlags(selection, notes.size()));
}

NoteEdit stretch(const std::vector<PartNote>& notes, const NoteSelection& selection,
                 QuarterNotes anchor, double factor, QuarterNotes partLength) {
    factor = editing::finiteOrZero(factor);
    if (std::abs(factor) <= 1e-6) return NoteEdit::unchanged(notes, selection);
    anchor = editing::finiteOrZero(anchor);
    partLength = editing::finiteOrZero(partLength);
    std::vector<PartNote> out = notes;
    for (auto i : NoteEditing::selectedIndices(selection, notes)) {
        auto& note = out[i];
        // The magnitude keeps the length positive when the factor mirrors.
        const QuarterNotes length = note.length * std::abs(factor);
        QuarterNotes start = anchor + (note.start - anchor) * factor;
        // Mirroring turns the old start into the new end, so the scaled length is taken off. With
        // anchor 4 and factor -1, a note from 5 to 6 gives 3, then 2, and so covers 2 to 3.
        if (factor < 0) start -= length;
        putBack(note, start, length, partLength);
    }
    return NoteEdit::make(std::move(out), NoteEditing::selectionFlags(selection, notes.size()));
}

NoteEdit legato(const std::vector<PartNote>& notes, const NoteSelection& selection, Scope scope,
                bool overlap) {
    const auto flags = NoteEditing::selectionFlags(selection, notes.size());
    const auto next = nextStarts(notes, flags, scope);
    std::vector<PartNote> out = notes;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!next[i]) continue;
        const QuarterNotes reach = overlap ? *next[i] + legatoOverlap : *next[i] - legatoGap;
        // The length is computed from the next start, so a note can grow or shrink. If the next
        // start is nearer than the gap, one tick remains.
        out[i].length = std::max(reach - out[i].start, oneTick);
    }
    return NoteEdit::make(std::move(out), flags);
}

NoteEdit removeOverlaps(const std::vector<PartNote>& notes, const NoteSelection& selection,
                        Scope scope) {
    const auto flags = NoteEditing::selectionFlags(selection, notes.size());
    const auto next = nextStarts(notes, flags, scope);
    std::vector<PartNote> out = notes;
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto& note = out[i];
        // Notes that merely touch, within the tolerance, keep their length and get no gap. A note
        // from 0 to 1.5 with its next at 1 is cut to about 0.9917.
        if (!next[i] || !(*next[i] < note.start + note.length - QuarterNotes(editing::tolerance)))
            continue;
        note.length = std::max(*next[i] - legatoGap - note.start, oneTick);
    }
    return NoteEdit::make(std::move(out), flags);
}

}  // namespace NoteTiming

NoteEdit apply(const std::optional<GateTime>& gate, const std::vector<PartNote>& notes,
               QuarterNotes partLength) {
    partLength = editing::finiteOrZero(partLength);
    LaterStarts starts;
    // Only the legato gate needs the later starts, and it looks at one list for all pitches.
    if (gate && gate->kind == GateTime::Kind::legato) {
        for (const auto& note : notes)
            starts.add(note.start);
        starts.finish();
    }
    std::vector<PartNote> out = notes;
    for (auto& note : out) {
        // Starting from the length before gating keeps repeated gates from adding up: 50 percent
        // of 1 gives 0.5, and applying it again still gives 0.5. Without a gate this length is
        // simply put back.
        const QuarterNotes before = note.playedLength();
        QuarterNotes wanted = before;
        if (gate) {
            switch (gate->kind) {
                case GateTime::Kind::fixed:
                    wanted = toQuarterNotes(NoteTicks(gate->amount));
                    break;
                case GateTime::Kind::percent:
                    wanted = before * (static_cast<double>(gate->amount) / 100);
                    break;
                case GateTime::Kind::legato:
                    // A note with no later start is held to the end of the part.
                    wanted = starts.after(note.start).value_or(partLength) - note.start;
                    break;
            }
        }
        note.length =
            std::min(std::max(partLength - note.start, oneTick), std::max(wanted, oneTick));
        // Taken after the limits, so that the final length plus the offset gives the earlier
        // length again; it is negative when the gate lengthened the note. Differences under half a
        // tick are not stored.
        const QuarterNotes offset = before - note.length;
        note.gateOffset = std::abs(offset.value()) < editing::halfTick.value()
                              ? std::nullopt
                              : std::optional<QuarterNotes>(offset);
    }
    return NoteEdit::make(std::move(out), {});
}

}  // namespace cadrillo
