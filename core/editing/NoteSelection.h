#pragma once

// A selection of a part's notes, and the selection commands and gestures of the roll.

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "core/model/PartNote.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

// Indices into a part's note list. An index that names no note is ignored by every
// operation, never reported. Notes are kept sorted by start, so ascending index is time
// order. The operations return a new selection.
struct NoteSelection : std::set<std::int64_t> {
    using std::set<std::int64_t>::set;
    NoteSelection() = default;
    NoteSelection(std::set<std::int64_t> indices)  // NOLINT(google-explicit-constructor)
        : std::set<std::int64_t>(std::move(indices)) {}

    // Every index.
    static NoteSelection selectAll(const std::vector<PartNote>& notes);
    // Every index 0 ..< count not selected.
    static NoteSelection invert(const NoteSelection& selection, std::int64_t count);

    // The index after the highest selected one (the last stays the last), {0} with nothing
    // selected; empty for a count of 0 or less, as are the five below.
    static NoteSelection next(const NoteSelection& selection, std::int64_t count);
    // The index before the lowest selected one (the first stays the first), {count - 1} with
    // nothing selected.
    static NoteSelection previous(const NoteSelection& selection, std::int64_t count);
    // The selection with what next / previous gives added.
    static NoteSelection extendNext(const NoteSelection& selection, std::int64_t count);
    static NoteSelection extendPrevious(const NoteSelection& selection, std::int64_t count);
    static NoteSelection first(std::int64_t count);
    static NoteSelection last(std::int64_t count);

    // Every note starting at or after the earliest selected start, or after the position
    // when nothing is selected (1e-6 tolerance).
    static NoteSelection following(const std::vector<PartNote>& notes,
                                   const NoteSelection& selection, QuarterNotes position);
    // As following, limited to the selected pitches; empty when nothing is selected.
    static NoteSelection followingSamePitch(const std::vector<PartNote>& notes,
                                            const NoteSelection& selection);
    // from <= start < to.
    static NoteSelection inRange(const std::vector<PartNote>& notes, QuarterNotes from,
                                 QuarterNotes to);
    // Every note sharing more than 1e-6 of time with a selected note, those included.
    static NoteSelection overlapping(const std::vector<PartNote>& notes,
                                     const NoteSelection& selection);
    static NoteSelection samePitch(const std::vector<PartNote>& notes,
                                   const NoteSelection& selection);
    static NoteSelection samePitchClass(const std::vector<PartNote>& notes,
                                        const NoteSelection& selection);
    // Every note whose place within the period (a beat) matches a selected note's within
    // 1e-6; the selection as given for a period that is not above 0.
    static NoteSelection samePosition(const std::vector<PartNote>& notes,
                                      const NoteSelection& selection, QuarterNotes period);
    static NoteSelection muted(const std::vector<PartNote>& notes);
    // The highest (lowest) note of each chord, a chord being the notes starting within 1e-6
    // of its first; among the selected notes, or all when nothing is selected.
    static NoteSelection topVoice(const std::vector<PartNote>& notes,
                                  const NoteSelection& selection);
    static NoteSelection bottomVoice(const std::vector<PartNote>& notes,
                                     const NoteSelection& selection);
    // Every note of one of the pitches (keys clicked on the roll's keyboard).
    static NoteSelection pitches(const std::vector<PartNote>& notes, const std::set<int>& pitches);
    // The rubber band: lowest <= pitch <= highest, start < to and end > from.
    static NoteSelection inRect(const std::vector<PartNote>& notes, int lowestPitch,
                                int highestPitch, QuarterNotes from, QuarterNotes to);
};

}  // namespace cadrillo
