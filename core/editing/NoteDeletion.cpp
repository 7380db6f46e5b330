/*
 * Survivors are copied in list order and handed to NoteEdit::make, which rounds them to ticks and
 * sorts them, so even a call that removes nothing can change the list. The tests therefore see the
 * starts as given, before rounding. Only deleteUnselected carries flags along for the notes it
 * keeps; the other deletions pass none, so nothing comes out selected.
 */
#include "core/editing/NoteDeletion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "core/editing/EditingMath.h"

namespace cadrillo::NoteEditing {

namespace {

constexpr double duplicateDistance = 1e-6;

template <typename Keep>
NoteEdit keepOnly(const std::vector<PartNote>& notes, Keep keep) {
    std::vector<PartNote> kept;
    kept.reserve(notes.size());
    for (const auto& note : notes)
        if (keep(note)) kept.push_back(note);
    return NoteEdit::make(std::move(kept), {});
}

}  // namespace

NoteEdit deleteDuplicates(const std::vector<PartNote>& notes) {
    // The starts kept so far, per pitch, sorted, so each note is checked against its
    // neighbours only. A NaN start is never anyone's duplicate and is not kept here.
    std::array<std::multiset<double>, 256> keptStarts;
    std::vector<PartNote> kept;
    kept.reserve(notes.size());
    for (const auto& note : notes) {
        const double s = note.start.value();
        auto& starts = keptStarts[note.pitch];
        // Finds the first kept start above s - 1e-6; if that one is also below s + 1e-6, the note
        // is a duplicate. Only kept starts count, so closeness does not chain: of 0, 0.8e-6 and
        // 1.6e-6 the second goes and the third stays.
        auto above = starts.upper_bound(s - duplicateDistance);
        if (above != starts.end() && *above < s + duplicateDistance) continue;
        kept.push_back(note);
        if (!std::isnan(s)) starts.insert(s);
    }
    return NoteEdit::make(std::move(kept), {});
}

NoteEdit deleteInside(const std::vector<PartNote>& notes, QuarterNotes from, QuarterNotes to) {
    from = editing::finiteOrZero(from);
    to = editing::finiteOrZero(to);
    // Written as a negation so that a NaN start, which fails the comparisons, keeps its note;
    // deleteOutside drops such a note.
    return keepOnly(notes, [&](const PartNote& n) { return !(from <= n.start && n.start < to); });
}

NoteEdit deleteOutside(const std::vector<PartNote>& notes, QuarterNotes from, QuarterNotes to) {
    from = editing::finiteOrZero(from);
    to = editing::finiteOrZero(to);
    return keepOnly(notes, [&](const PartNote& n) { return from <= n.start && n.start < to; });
}

NoteEdit deleteAfter(const std::vector<PartNote>& notes, QuarterNotes end) {
    end = editing::finiteOrZero(end);
    // The tolerance makes a note starting a hair before the end count as at the end, so it goes
    // too.
    return keepOnly(
        notes, [&](const PartNote& n) { return n.start < end - QuarterNotes(editing::tolerance); });
}

NoteEdit deleteUnselected(const std::vector<PartNote>& notes, const NoteSelection& selection) {
    const auto selected = selectedIndices(selection, notes);
    if (selected.empty()) return NoteEdit::unchanged(notes, selection);
    QuarterNotes first = notes[selected.front()].start;
    QuarterNotes last = notes[selected.front()].start + notes[selected.front()].length;
    for (auto i : selected) {
        first = std::min(first, notes[i].start);
        last = std::max(last, notes[i].start + notes[i].length);
    }
    const auto flags = selectionFlags(selection, notes.size());
    std::vector<PartNote> kept;
    std::vector<bool> keptFlags;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const auto s = notes[i].start;
        // Only the start decides: with selected notes at 1 to 2 and 3 to 4, an unselected one at
        // 2.5 goes, while one from 0.5 to 1.5 or one at 4 stays.
        if (!flags[i] && first <= s && s < last) continue;
        kept.push_back(notes[i]);
        keptFlags.push_back(flags[i]);
    }
    return NoteEdit::make(std::move(kept), keptFlags);
}

}  // namespace cadrillo::NoteEditing
