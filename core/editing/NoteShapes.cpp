/*
 * Builds an edited copy of the note list and passes it to NoteEdit::make with a vector of flags,
 * one for each note in the same order, marking what is selected afterwards. Code that adds or
 * drops notes must therefore keep the two vectors in step. resize and toggleMute change notes in
 * place in the copy, treating the anchor or clicked note as selected, while split and join
 * assemble a new list.
 */
#include "core/editing/NoteShapes.h"

#include <algorithm>
#include <map>

#include "core/editing/EditingMath.h"

namespace cadrillo::NoteEditing {

namespace {

// The selection as flags, with one more index set.
std::vector<bool> selectionWith(const NoteSelection& selection, std::size_t count,
                                std::size_t extra) {
    auto flags = selectionFlags(selection, count);
    // extra indexes the flags unchecked, so callers first make sure with isIndex that it names a
    // note.
    flags[extra] = true;
    return flags;
}

}  // namespace

NoteEdit resize(const std::vector<PartNote>& notes, const NoteSelection& selection,
                std::int64_t anchor, Edge edge, ResizeMode mode, QuarterNotes change,
                QuarterNotes gridStep, QuarterNotes partLength) {
    if (!editing::isIndex(anchor, notes.size())) return NoteEdit::unchanged(notes, selection);
    const QuarterNotes grid = editing::finiteOrZero(gridStep);
    change = editing::finiteOrZero(change);
    const QuarterNotes L = editing::finiteOrZero(partLength);
    const auto flags = selectionWith(selection, notes.size(), static_cast<std::size_t>(anchor));

    const PartNote& anchorNote = notes[static_cast<std::size_t>(anchor)];
    const QuarterNotes a = anchorNote.start;
    const QuarterNotes n = anchorNote.length;
    const QuarterNotes e = a + n;
    const QuarterNotes minimum = std::max(grid, minimumLength);

    std::vector<PartNote> out = notes;
    if (edge == Edge::end) {
        const QuarterNotes target = editing::roundToGrid(e + change, grid);
        // The minimum is applied last and so wins over the part's end here; the loop below then
        // caps each note, the anchor included.
        const QuarterNotes newLength = std::max(std::min(L, target) - a, minimum);
        const QuarterNotes newEnd = a + newLength;
        const QuarterNotes lengthChange = newLength - n;
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (!flags[i]) continue;
            auto& note = out[i];
            // With a minimum of 0.25, an anchor from 1 to 1.5 whose end goes to 1.75 gets length
            // 0.75, a change of 0.25. Another note from 1.5 to 2.5 then becomes 1.25 long in
            // relative mode, 0.25 in sameEnd and 0.75 in sameLength.
            const QuarterNotes wanted = mode == ResizeMode::relative  ? note.length + lengthChange
                                        : mode == ResizeMode::sameEnd ? newEnd - note.start
                                                                      : newLength;
            // The outer min lets the part's end win over the grid step: on a 0.25 grid, a note
            // starting 0.1 before the end gets length 0.1, unless minimumLength is larger.
            note.length =
                std::min(std::max(L - note.start, minimumLength), std::max(minimum, wanted));
        }
    } else {
        const QuarterNotes target = editing::roundToGrid(a + change, grid);
        // Held at least the minimum before the anchor's end, so dragging the start past the end
        // can't turn the note inside out.
        const QuarterNotes newStart = std::min(std::max(target, QuarterNotes(0)), e - minimum);
        const QuarterNotes newLength = e - newStart;
        const QuarterNotes startChange = newStart - a;
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (!flags[i]) continue;
            auto& note = out[i];
            // Taken before the start moves, because the length is worked out again from this fixed
            // end. In sameLength mode a note ending at 5 with a new length of 0.75 starts at 4.25.
            const QuarterNotes end = note.start + note.length;
            const QuarterNotes wanted = mode == ResizeMode::relative  ? note.start + startChange
                                        : mode == ResizeMode::sameEnd ? newStart
                                                                      : end - newLength;
            note.start = std::min(std::max(wanted, QuarterNotes(0)), end - minimum);
            note.length = end - note.start;
        }
    }
    return NoteEdit::make(std::move(out), flags);
}

NoteEdit split(const std::vector<PartNote>& notes, const NoteSelection& selection,
               QuarterNotes position) {
    const QuarterNotes p = editing::finiteOrZero(position);
    const auto selected = selectionFlags(selection, notes.size());
    std::vector<PartNote> out;
    std::vector<bool> flags;
    out.reserve(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const auto& note = notes[i];
        const QuarterNotes end = note.start + note.length;
        // The position must lie inside the note by more than the tolerance on both sides, so no
        // sliver is cut off at an edge. A note from 1 to 3 split at 1.5 gives lengths 0.5 and 1.5.
        if (selected[i] && note.start < p - QuarterNotes(editing::tolerance) &&
            p + QuarterNotes(editing::tolerance) < end) {
            PartNote head = note;
            head.length = p - note.start;
            PartNote tail = note;
            tail.start = p;
            tail.length = end - p;
            out.push_back(head);
            out.push_back(tail);
            flags.insert(flags.end(), {true, true});
        } else {
            out.push_back(note);
            flags.push_back(selected[i]);
        }
    }
    return NoteEdit::make(std::move(out), flags);
}

NoteEdit join(const std::vector<PartNote>& notes, const NoteSelection& selection) {
    std::map<std::uint8_t, std::vector<std::size_t>> byPitch;
    for (auto i : selectedIndices(selection, notes))
        byPitch[notes[i].pitch].push_back(i);

    std::vector<bool> joined(notes.size(), false);
    std::vector<PartNote> joinedNotes;
    for (const auto& [pitch, group] : byPitch) {
        // A pitch with a single selected note is not marked as joined, so the copying loop below
        // keeps that note as it is.
        if (group.size() < 2) continue;
        std::size_t first = group.front();
        QuarterNotes end = notes[first].start + notes[first].length;
        for (auto i : group) {
            if (notes[i].start < notes[first].start) first = i;
            // The group's last note need not end last, so the end is a maximum over all of them: 0
            // to 4 and 1 to 2 join into 0 to 4.
            end = std::max(end, notes[i].start + notes[i].length);
            joined[i] = true;
        }
        PartNote note = notes[first];
        note.length = end - note.start;
        joinedNotes.push_back(note);
    }

    const auto selected = selectionFlags(selection, notes.size());
    std::vector<PartNote> out;
    std::vector<bool> flags;
    out.reserve(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (joined[i]) continue;
        out.push_back(notes[i]);
        flags.push_back(selected[i]);
    }
    // Joined notes go at the back whatever their start, so out is not in time order at this point.
    out.insert(out.end(), joinedNotes.begin(), joinedNotes.end());
    // resize fills only the new entries, so the joined notes become selected and the flags copied
    // above stay as they were.
    flags.resize(out.size(), true);
    return NoteEdit::make(std::move(out), flags);
}

NoteEdit toggleMute(const std::vector<PartNote>& notes, const NoteSelection& selection,
                    std::int64_t clicked) {
    if (!editing::isIndex(clicked, notes.size())) return NoteEdit::unchanged(notes, selection);
    const auto flags = selectionWith(selection, notes.size(), static_cast<std::size_t>(clicked));
    // Read once from the clicked note and then applied to all, so a mixed selection ends up
    // uniform instead of each note flipping.
    const bool muted = !notes[static_cast<std::size_t>(clicked)].muted;
    std::vector<PartNote> out = notes;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (flags[i]) out[i].muted = muted;
    return NoteEdit::make(std::move(out), flags);
}

}  // namespace cadrillo::NoteEditing
