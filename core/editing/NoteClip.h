#pragma once

// The note clipboard, pasting, and repeating a selection.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/editing/NoteEdit.h"

namespace cadrillo {

// Copied notes, their starts counted from the earliest copied start.
struct NoteClip {
    std::vector<PartNote> notes;
    QuarterNotes span{0};  // from the earliest start to the latest end

    // The selected notes in index order, as they are (not rounded); none without a selected
    // note.
    static std::optional<NoteClip> copy(const std::vector<PartNote>& notes,
                                        const NoteSelection& selection);

    friend bool operator==(const NoteClip&, const NoteClip&) = default;
};

namespace NoteEditing {

// The clip's notes placed from the position on, cut at the part's end (never shorter than
// minimumLength); those that would start at or after the end are counted in `dropped`.
// With `replace`, the notes starting within the clip's span are removed first. The pasted
// notes come out selected.
NoteEdit paste(const std::vector<PartNote>& clipNotes, const std::vector<PartNote>& notes,
               bool replace, QuarterNotes clipSpan, QuarterNotes position, QuarterNotes partLength);

// The most copies one repeat makes, as the roll's repeat sheet offers.
inline constexpr std::int64_t maxRepeatCount = 64;

// `count` copies (at least one) of the selected notes, each `step` after the one before,
// cut and counted at the part's end as by paste. The copies come out selected. Copies
// beyond `maxRepeatCount` are not made; they are counted in `dropped`.
NoteEdit repeatSelection(const std::vector<PartNote>& notes, const NoteSelection& selection,
                         std::int64_t count, QuarterNotes step, QuarterNotes partLength);

// The selection's span rounded up to whole grid steps (the span itself without a grid); the
// grid step when nothing is selected.
QuarterNotes repeatStep(const std::vector<PartNote>& notes, const NoteSelection& selection,
                        QuarterNotes gridStep);

}  // namespace NoteEditing

}  // namespace cadrillo
