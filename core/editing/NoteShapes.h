#pragma once

// Changing the shape of notes: resizing at an edge, splitting, joining and muting.

#include <cstdint>
#include <vector>

#include "core/editing/NoteEdit.h"

namespace cadrillo::NoteEditing {

// The edge of a note being dragged.
enum class Edge { start, end };

// How the other resized notes follow the anchor.
enum class ResizeMode {
    relative,    // each edge moves as far as the anchor's
    sameEnd,     // each dragged edge goes where the anchor's went
    sameLength,  // each note takes the anchor's new length, keeping its other edge
};

// The selected notes and the anchor resized by dragging the anchor's edge, the target
// snapped to the grid; never shorter than the grid step (at least minimumLength), and at the
// end edge never past the part's end unless a note starts within its last minimumLength.
// All of them come out selected. Unchanged when the anchor names no note.
NoteEdit resize(const std::vector<PartNote>& notes, const NoteSelection& selection,
                std::int64_t anchor, Edge edge, ResizeMode mode, QuarterNotes change,
                QuarterNotes gridStep, QuarterNotes partLength);

// Each selected note the position crosses (by more than the tolerance) becomes two, both
// selected and keeping everything but their times.
NoteEdit split(const std::vector<PartNote>& notes, const NoteSelection& selection,
               QuarterNotes position);

// The selected notes of each pitch become one note from the earliest start to the latest
// end, gaps included, with the earliest note's velocity, mute and offsets.
NoteEdit join(const std::vector<PartNote>& notes, const NoteSelection& selection);

// The selected notes and the clicked one all take the opposite of the clicked note's mute,
// and come out selected. Unchanged when the clicked index names no note.
NoteEdit toggleMute(const std::vector<PartNote>& notes, const NoteSelection& selection,
                    std::int64_t clicked);

}  // namespace cadrillo::NoteEditing
