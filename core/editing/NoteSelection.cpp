/*
 * Computes new index sets from a note list and the current selection, changing neither. The
 * stepping commands need just the note count and filter the selection through validIndices. Those
 * that look at the selected notes get their indices from NoteEditing::selectedIndices, gather
 * pitches, starts or places from them, and mostly hand a test to where, which scans the whole
 * list. overlapping and voice sort a work list first and fill their results themselves.
 */
#include "core/editing/NoteSelection.h"

#include <algorithm>
#include <cmath>

#include "core/editing/EditingMath.h"
#include "core/editing/NoteEdit.h"

namespace cadrillo {

namespace {

// Selection gestures work at the roll's resolution, looser than the editing tolerance.
constexpr double gestureTolerance = 1e-6;

// The selected indices within 0 ..< count, ascending.
std::vector<std::int64_t> validIndices(const NoteSelection& selection, std::int64_t count) {
    std::vector<std::int64_t> out;
    // The set is ordered, so lower_bound(0) skips negative indices and the first index at or past
    // count ends the walk: {-1, 2, 9} with a count of 5 gives {2}.
    for (auto i = selection.lower_bound(0); i != selection.end() && *i < count; ++i)
        out.push_back(*i);
    return out;
}

// The selected indices within 0 ..< count with the step added; empty for no notes.
NoteSelection extended(const NoteSelection& selection, std::int64_t count, NoteSelection step) {
    if (count <= 0) return {};
    const auto valid = validIndices(selection, count);
    // Merging the filtered indices rather than the selection itself drops those that name no note
    // from the result.
    step.insert(valid.begin(), valid.end());
    return step;
}

NoteSelection where(const std::vector<PartNote>& notes, auto chosen) {
    NoteSelection out;
    // Indices come in ascending order, so the end hint is right each time and spares the set a
    // search.
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (chosen(notes[i])) out.insert(out.end(), static_cast<std::int64_t>(i));
    return out;
}

std::optional<QuarterNotes> earliestSelectedStart(const std::vector<PartNote>& notes,
                                                  const std::vector<std::size_t>& selected) {
    // Stays empty when nothing is selected, so a caller can tell that from a start of 0 and pick
    // its own fallback.
    std::optional<QuarterNotes> earliest;
    for (auto i : selected)
        if (!earliest || notes[i].start < *earliest) earliest = notes[i].start;
    return earliest;
}

// Chords by start among the work list, keeping of each the note the rule prefers.
NoteSelection voice(const std::vector<PartNote>& notes, const NoteSelection& selection, bool top) {
    std::vector<std::size_t> work = NoteEditing::selectedIndices(selection, notes);
    if (work.empty())
        for (std::size_t i = 0; i < notes.size(); ++i)
            work.push_back(i);
    // Chords are found in one pass, which needs their notes side by side. The stable sort keeps
    // the work list's order among equal starts, so ties have a fixed outcome.
    std::stable_sort(work.begin(), work.end(),
                     [&](std::size_t a, std::size_t b) { return notes[a].start < notes[b].start; });
    NoteSelection out;
    std::optional<std::size_t> chordFirst;
    std::size_t chosen = 0;
    for (auto i : work) {
        // Measured from the chord's first note, not the previous one, so close notes can't chain
        // into one long chord: with starts 0, 0.8e-6 and 1.6e-6 the third opens a new chord.
        const bool sameChord =
            chordFirst &&
            std::abs((notes[i].start - notes[*chordFirst].start).value()) <= gestureTolerance;
        if (!sameChord) {
            if (chordFirst) out.insert(static_cast<std::int64_t>(chosen));
            chordFirst = i;
            // The strict comparisons below replace this note only for a better pitch, so of two
            // equal pitches the one met first stays chosen.
            chosen = i;
        } else if (top ? notes[i].pitch > notes[chosen].pitch
                       : notes[i].pitch < notes[chosen].pitch) {
            chosen = i;
        }
    }
    // A chord is stored when the next one opens, so the last is still pending after the loop.
    if (chordFirst) out.insert(static_cast<std::int64_t>(chosen));
    return out;
}

}  // namespace

NoteSelection NoteSelection::selectAll(const std::vector<PartNote>& notes) {
    return where(notes, [](const PartNote&) { return true; });
}

NoteSelection NoteSelection::invert(const NoteSelection& selection, std::int64_t count) {
    NoteSelection out;
    // Walking the range rather than the selection leaves out indices outside it, and a count of 0
    // or less gives an empty result.
    for (std::int64_t i = 0; i < count; ++i)
        if (!selection.contains(i)) out.insert(out.end(), i);
    return out;
}

NoteSelection NoteSelection::next(const NoteSelection& selection, std::int64_t count) {
    if (count <= 0) return {};
    // An index past the end must not count as the highest one: {1, 9} with a count of 5 moves to
    // {2}, not to the last note.
    const auto valid = validIndices(selection, count);
    if (valid.empty()) return {0};
    return {std::min(count - 1, valid.back() + 1)};
}

NoteSelection NoteSelection::previous(const NoteSelection& selection, std::int64_t count) {
    if (count <= 0) return {};
    const auto valid = validIndices(selection, count);
    if (valid.empty()) return {count - 1};
    // Clamped at 0, so stepping back from the first note stays there, while {2, 4} moves to {1}.
    return {std::max<std::int64_t>(valid.front() - 1, 0)};
}

NoteSelection NoteSelection::extendNext(const NoteSelection& selection, std::int64_t count) {
    return extended(selection, count, next(selection, count));
}

NoteSelection NoteSelection::extendPrevious(const NoteSelection& selection, std::int64_t count) {
    return extended(selection, count, previous(selection, count));
}

NoteSelection NoteSelection::first(std::int64_t count) {
    if (count <= 0) return {};
    return {0};
}

NoteSelection NoteSelection::last(std::int64_t count) {
    if (count <= 0) return {};
    return {count - 1};
}

NoteSelection NoteSelection::following(const std::vector<PartNote>& notes,
                                       const NoteSelection& selection, QuarterNotes position) {
    // The position matters only when no note is selected; otherwise the earliest selected start
    // replaces it.
    const QuarterNotes from =
        earliestSelectedStart(notes, NoteEditing::selectedIndices(selection, notes))
            .value_or(position);
    // Reaching back by the tolerance also takes in chord partners that start a hair before the
    // reference note.
    return where(
        notes, [&](const PartNote& n) { return n.start >= from - QuarterNotes(gestureTolerance); });
}

NoteSelection NoteSelection::followingSamePitch(const std::vector<PartNote>& notes,
                                                const NoteSelection& selection) {
    const auto selected = NoteEditing::selectedIndices(selection, notes);
    const auto from = earliestSelectedStart(notes, selected);
    // There is no position to fall back on here, and the test below dereferences from, so this
    // return has to come first.
    if (!from) return {};
    std::set<int> pitches;
    for (auto i : selected)
        pitches.insert(notes[i].pitch);
    return where(notes, [&](const PartNote& n) {
        return n.start >= *from - QuarterNotes(gestureTolerance) && pitches.contains(n.pitch);
    });
}

NoteSelection NoteSelection::inRange(const std::vector<PartNote>& notes, QuarterNotes from,
                                     QuarterNotes to) {
    return where(notes, [&](const PartNote& n) {
        // Both bounds shift down by the tolerance, so ranges laid end to end share no note: one
        // starting a hair before `to` is left out here and taken by the range that begins there.
        return n.start >= from - QuarterNotes(editing::tolerance) &&
               n.start < to - QuarterNotes(editing::tolerance);
    });
}

NoteSelection NoteSelection::overlapping(const std::vector<PartNote>& notes,
                                         const NoteSelection& selection) {
    const auto selected = NoteEditing::selectedIndices(selection, notes);
    // Selected spans by start, each with the latest end among it and those before it, so a
    // note finds whether any span starting before its end reaches past its start.
    struct Span {
        double start;
        double latestEnd;
    };
    std::vector<Span> spans;
    for (auto i : selected)
        spans.push_back({notes[i].start.value(), (notes[i].start + notes[i].length).value()});
    // Both the running maximum and the partition_point search below depend on this order.
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    // Carries the latest end forward, so one lookup covers every earlier span. With selected spans
    // 0 to 4 and 1 to 2, the second gets latestEnd 4, and a note from 3 to 5 is found through it
    // although that span itself ends at 2.
    for (std::size_t i = 1; i < spans.size(); ++i)
        spans[i].latestEnd = std::max(spans[i].latestEnd, spans[i - 1].latestEnd);

    // Seeded with the selected notes, because one no longer than the tolerance would fail the
    // overlap test even against itself.
    NoteSelection out(selected.begin(), selected.end());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const double start = notes[i].start.value();
        const double end = start + notes[i].length.value();
        // Spans with span.start < end - tolerance.
        auto past = std::partition_point(spans.begin(), spans.end(), [&](const Span& s) {
            return s.start < end - gestureTolerance;
        });
        // The span just before the partition point holds the latest end of all spans that start
        // early enough. If that doesn't reach past this note's start, none of them does.
        if (past != spans.begin() && std::prev(past)->latestEnd - gestureTolerance > start)
            out.insert(static_cast<std::int64_t>(i));
    }
    return out;
}

NoteSelection NoteSelection::samePitch(const std::vector<PartNote>& notes,
                                       const NoteSelection& selection) {
    std::set<int> pitches;
    for (auto i : NoteEditing::selectedIndices(selection, notes))
        pitches.insert(notes[i].pitch);
    return where(notes, [&](const PartNote& n) { return pitches.contains(n.pitch); });
}

NoteSelection NoteSelection::samePitchClass(const std::vector<PartNote>& notes,
                                            const NoteSelection& selection) {
    std::set<int> classes;
    // Pitches an octave apart leave the same remainder: 61 and 73 both give 1.
    for (auto i : NoteEditing::selectedIndices(selection, notes))
        classes.insert(notes[i].pitch % 12);
    return where(notes, [&](const PartNote& n) { return classes.contains(n.pitch % 12); });
}

NoteSelection NoteSelection::samePosition(const std::vector<PartNote>& notes,
                                          const NoteSelection& selection, QuarterNotes period) {
    if (!(period > QuarterNotes(0))) return selection;
    const double p = period.value();
    const auto within = [p](const PartNote& n) {
        const double place = std::fmod(n.start.value(), p);
        // A start just short of a period boundary belongs to the boundary: with a period of 1,
        // 3.9999999 leaves 0.9999999 and is folded to 0, so it matches a note at 4.
        return place > p - gestureTolerance ? 0.0 : place;
    };
    std::vector<double> places;
    for (auto i : NoteEditing::selectedIndices(selection, notes))
        places.push_back(within(notes[i]));
    std::sort(places.begin(), places.end());
    return where(notes, [&](const PartNote& n) {
        const double place = within(n);
        // The first sorted place not below the tolerance window is the only one to check: if it
        // lies above the window, so do all after it.
        auto it = std::lower_bound(places.begin(), places.end(), place - gestureTolerance);
        return it != places.end() && *it <= place + gestureTolerance;
    });
}

NoteSelection NoteSelection::muted(const std::vector<PartNote>& notes) {
    return where(notes, [](const PartNote& n) { return n.muted; });
}

NoteSelection NoteSelection::topVoice(const std::vector<PartNote>& notes,
                                      const NoteSelection& selection) {
    return voice(notes, selection, true);
}

NoteSelection NoteSelection::bottomVoice(const std::vector<PartNote>& notes,
                                         const NoteSelection& selection) {
    return voice(notes, selection, false);
}

NoteSelection NoteSelection::pitches(const std::vector<PartNote>& notes,
                                     const std::set<int>& pitches) {
    return where(notes, [&](const PartNote& n) { return pitches.contains(n.pitch); });
}

NoteSelection NoteSelection::inRect(const std::vector<PartNote>& notes, int lowestPitch,
                                    int highestPitch, QuarterNotes from, QuarterNotes to) {
    return where(notes, [&](const PartNote& n) {
        // The time comparisons are strict and have no tolerance, so a note that only touches the
        // rectangle's left or right side stays out.
        return lowestPitch <= n.pitch && n.pitch <= highestPitch && n.start < to &&
               n.start + n.length > from;
    });
}

}  // namespace cadrillo
