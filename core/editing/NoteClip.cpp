/*
 * Copies selected notes into a clip, pastes a clip, and repeats a selection within a part. paste
 * and repeatSelection both send each copy through placed, which cuts it or refuses it at the
 * part's end. They build the note list and a parallel list of selection flags together, then hand
 * both to NoteEdit::make with the count of copies left out. repeatStep supplies a distance that
 * clears the selection's whole span.
 */
#include "core/editing/NoteClip.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/editing/EditingMath.h"

namespace cadrillo {

namespace {

struct Span {
    QuarterNotes first;
    QuarterNotes last;
};

// indices must not be empty, as front() is read first; both callers return early when nothing is
// selected. The latest end may belong to any note, not just the last to start.
Span spanOf(const std::vector<PartNote>& notes, const std::vector<std::size_t>& indices) {
    Span span{notes[indices.front()].start,
              notes[indices.front()].start + notes[indices.front()].length};
    for (auto i : indices) {
        span.first = std::min(span.first, notes[i].start);
        span.last = std::max(span.last, notes[i].start + notes[i].length);
    }
    return span;
}

// A copy placed at `start`, if it starts before the part's end: cut there, but never
// shorter than the pointer tools' shortest note.
std::optional<PartNote> placed(PartNote note, QuarterNotes start, QuarterNotes partLength) {
    // Written as a negated "less than" so that a NaN start is refused as well. The tolerance also
    // refuses a start that misses the end by a rounding error.
    if (!(start < partLength - QuarterNotes(editing::tolerance))) return std::nullopt;
    note.start = start;
    // In a part of 16, a note of length 1 placed at 15.5 is cut to 0.5. Closer to the end than
    // minimumLength, the note runs past it.
    note.length = std::max(std::min(note.length, partLength - start), NoteEditing::minimumLength);
    return note;
}

// Overflow gives the largest value whatever the signs, so this and saturatingMultiply are for
// counts of 0 or more, as passed below.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::int64_t>::max() : sum;
}

std::int64_t saturatingMultiply(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::int64_t>::max()
                                                  : product;
}

}  // namespace

std::optional<NoteClip> NoteClip::copy(const std::vector<PartNote>& notes,
                                       const NoteSelection& selection) {
    const auto selected = NoteEditing::selectedIndices(selection, notes);
    if (selected.empty()) return std::nullopt;
    const auto span = spanOf(notes, selected);
    NoteClip clip;
    clip.span = span.last - span.first;
    clip.notes.reserve(selected.size());
    for (auto i : selected) {
        clip.notes.push_back(notes[i]);
        // Made relative to the earliest start, which is why paste can simply add its position.
        clip.notes.back().start -= span.first;
    }
    return clip;
}

namespace NoteEditing {

NoteEdit paste(const std::vector<PartNote>& clipNotes, const std::vector<PartNote>& notes,
               bool replace, QuarterNotes clipSpan, QuarterNotes position,
               QuarterNotes partLength) {
    clipSpan = editing::finiteOrZero(clipSpan);
    position = editing::finiteOrZero(position);
    partLength = editing::finiteOrZero(partLength);
    std::vector<PartNote> out;
    out.reserve(notes.size() + clipNotes.size());
    for (const auto& note : notes) {
        // Goes by starts alone: with position 4 and span 2, notes starting from 4 up to but not
        // including 6 go, while one that starts at 3 and sounds into the span stays.
        if (replace && position <= note.start && note.start < position + clipSpan) continue;
        out.push_back(note);
    }
    // One flag for each note in out, in the same order: false for the notes kept, with a true
    // pushed beside each copy.
    std::vector<bool> flags(out.size(), false);
    std::int64_t dropped = 0;
    for (const auto& note : clipNotes) {
        if (auto copy = placed(note, position + note.start, partLength)) {
            out.push_back(*copy);
            flags.push_back(true);
        } else {
            ++dropped;
        }
    }
    return NoteEdit::make(std::move(out), flags, dropped);
}

NoteEdit repeatSelection(const std::vector<PartNote>& notes, const NoteSelection& selection,
                         std::int64_t count, QuarterNotes step, QuarterNotes partLength) {
    step = editing::finiteOrZero(step);
    partLength = editing::finiteOrZero(partLength);
    count = std::max<std::int64_t>(count, 1);
    const auto selected = selectedIndices(selection, notes);
    const auto perCopy = static_cast<std::int64_t>(selected.size());
    std::vector<PartNote> out = notes;
    std::vector<bool> flags(out.size(), false);
    std::int64_t dropped = 0;
    // Copies past the roll's largest count are counted as left out, never made: with a
    // step of 0 or less none runs past the end, and a huge count would fill memory.
    const std::int64_t made = std::min(count, maxRepeatCount);
    for (std::int64_t j = 1; j <= made && !selected.empty(); ++j) {
        bool anyPlaced = false;
        for (auto i : selected) {
            // Multiplied from the original start rather than added up copy by copy, so rounding
            // errors do not build up.
            const auto start = notes[i].start + step * static_cast<double>(j);
            if (auto copy = placed(notes[i], start, partLength)) {
                out.push_back(*copy);
                flags.push_back(true);
                anyPlaced = true;
            } else {
                ++dropped;
            }
        }
        // Copies only move further out from here: the rest are all left out.
        if (!anyPlaced && step > QuarterNotes(0)) {
            // Copy j has already been counted note by note, so this adds just the copies after it.
            // With 2 notes, count 100 and nothing placed at j = 5, it adds 59 * 2 = 118, and the
            // line after the loop adds 36 * 2 = 72.
            dropped = saturatingAdd(dropped, saturatingMultiply(made - j, perCopy));
            break;
        }
    }
    // Adds nothing when count is within maxRepeatCount or the selection is empty.
    dropped = saturatingAdd(dropped, saturatingMultiply(count - made, perCopy));
    return NoteEdit::make(std::move(out), flags, dropped);
}

QuarterNotes repeatStep(const std::vector<PartNote>& notes, const NoteSelection& selection,
                        QuarterNotes gridStep) {
    gridStep = editing::finiteOrZero(gridStep);
    const auto selected = selectedIndices(selection, notes);
    if (selected.empty()) return gridStep;
    const auto span = spanOf(notes, selected);
    const QuarterNotes length = span.last - span.first;
    if (!(gridStep > QuarterNotes(0))) return length;
    // A span of 3.5 on a grid of 1 gives 4. Taking off the tolerance keeps a span that exceeds 4
    // by a rounding error from becoming 5.
    return gridStep * std::ceil(length / gridStep - editing::tolerance);
}

}  // namespace NoteEditing

}  // namespace cadrillo
