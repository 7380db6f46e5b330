#pragma once

// Moving selected notes in time and pitch: the drag, transposing, nudging, moving to a
// position, setting starts and ends, and shuffling against the neighbours. Moved notes stay
// inside the part: no start before 0, a moved group keeps its shape and stops at the part's
// end, and pitches stay within the allowed range.

#include <cstdint>
#include <vector>

#include "core/editing/NoteEdit.h"

namespace cadrillo::NoteEditing {

// The direction a drag is held to.
enum class DragLimit { none, horizontal, vertical };

// The time change limited so that the moving notes' latest end stays within the part, but
// their earliest start never goes below 0 (which wins when both cannot hold). 0 without a
// moving note.
QuarterNotes timeClamp(QuarterNotes change, const std::vector<PartNote>& notes,
                       const NoteSelection& moving, QuarterNotes partLength);
// The pitch change limited so that the moving notes stay within lowest ... highest, the
// lower bound winning when both cannot hold. 0 without a moving note.
int pitchClamp(int change, const std::vector<PartNote>& notes, const NoteSelection& moving,
               int lowest, int highest);

// The pointer drag. Snapping with a grid puts the earliest selected start on a grid line,
// or with `relativeSnap` moves by whole grid steps. With `copy`, moved copies are appended
// and selected, the originals stay; a copy that moves nowhere returns the input unchanged.
// Unchanged without a selected note.
NoteEdit move(const std::vector<PartNote>& notes, const NoteSelection& selection, int pitchChange,
              int lowestPitch, int highestPitch, DragLimit limit, bool copy, bool relativeSnap,
              QuarterNotes timeChange, QuarterNotes gridStep, QuarterNotes partLength);

// By semitones, the group kept within 0 ... 127.
NoteEdit transpose(const std::vector<PartNote>& notes, const NoteSelection& selection,
                   int semitones);
// Unchanged without a selected note.
NoteEdit nudge(const std::vector<PartNote>& notes, const NoteSelection& selection,
               QuarterNotes change, QuarterNotes partLength);
// Never shorter than minimumLength, never past the part's end unless the note starts within
// its last minimumLength.
NoteEdit nudgeLength(const std::vector<PartNote>& notes, const NoteSelection& selection,
                     QuarterNotes change, QuarterNotes partLength);
// The earliest selected start to the position, as far as the part allows. Unchanged without
// a selected note.
NoteEdit moveTo(const std::vector<PartNote>& notes, const NoteSelection& selection,
                QuarterNotes position, QuarterNotes partLength);
// Starts to the position (not below 0), keeping the ends; notes ending at or before it stay.
NoteEdit setStart(const std::vector<PartNote>& notes, const NoteSelection& selection,
                  QuarterNotes position);
// Ends to the position (not past the part); notes starting at or after it stay.
NoteEdit setEnd(const std::vector<PartNote>& notes, const NoteSelection& selection,
                QuarterNotes position, QuarterNotes partLength);
// The selection against its nearest unselected neighbour to the left (or the part's start)
// or the right (or the part's end). Unchanged without a selected note.
NoteEdit shuffle(const std::vector<PartNote>& notes, const NoteSelection& selection, bool left,
                 QuarterNotes partLength);

// One note moved and snapped to the grid, kept ending within the part and its pitch within
// lowest ... highest and 0 ... 127. The list as given when the index names no note; not
// rounded, not sorted.
std::vector<PartNote> moveNote(std::vector<PartNote> notes, std::int64_t index, int pitchChange,
                               int lowestPitch, int highestPitch, QuarterNotes timeChange,
                               QuarterNotes gridStep, QuarterNotes partLength);

}  // namespace cadrillo::NoteEditing
