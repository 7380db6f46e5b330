#pragma once

// Note entry and note edits of the score editor: pure functions from a part's notes and
// their reading to the whole new note list with a new selection and caret.

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "core/editing/NoteSelection.h"
#include "core/model/PartNote.h"
#include "core/model/TimeSignature.h"
#include "core/score/KeySignature.h"
#include "core/score/NoteValue.h"
#include "core/score/ScoreCaret.h"
#include "core/score/ScoreClef.h"
#include "core/score/ScoreReading.h"
#include "core/score/ScoreSpelling.h"

namespace cadrillo {

// What an edit works on, made afresh by the caller for each command.
struct ScoreEditContext {
    std::vector<PartNote> notes;
    ScoreReading reading;  // of these notes
    TimeSignature timeSignature;
    // On a grand staff the sounding pitch at which notes divide (below it: staff 1).
    std::optional<int> split;
    KeySignature key;
    // Written minus sounding pitch: the clef's octave plus the instrument's transposition.
    int octaveShift = 0;
    std::vector<StaffClef> clefs{StaffClef::g};  // one per staff, top first; never empty
};

struct ScoreEditResult {
    std::vector<PartNote> notes;      // the whole new list
    NoteSelection selection;          // indices into it
    std::optional<ScoreCaret> caret;  // none: the caret stays where it is

    friend bool operator==(const ScoreEditResult&, const ScoreEditResult&) = default;
};

namespace ScoreEditing {

// ---- Writing at a caret ----

// The pitch a letter key (0 to 6, C to B) means: the key's pitch of that letter nearest
// the reference (sounding; the staff's middle line without one), the lower when two are
// as near.
int letterPitch(int letter, std::optional<int> reference, std::int64_t staff,
                const ScoreEditContext& context);
// The pitch of a staff line or space, counted in diatonic steps from the middle line.
int pitchAtStaffStep(int step, std::int64_t staff, const ScoreEditContext& context);

// Writes one note at the position, replacing what is written from there to its end and
// cutting a note that sounds across the position; on a grand staff the pitch picks the
// staff. The caret moves on past the new note.
ScoreEditResult writeNote(int pitch, std::int64_t staff, ScoreTicks tick, ScoreTicks ticks,
                          const ScoreEditContext& context);
// Clears `ticks` from the position, leaving rests in the reading.
ScoreEditResult writeRest(std::int64_t staff, ScoreTicks tick, ScoreTicks ticks,
                          const ScoreEditContext& context);
// A note of the pitch sounding with the earliest selected note, as long as it is shown.
ScoreEditResult addToChord(int pitch, const NoteSelection& selection,
                           const ScoreEditContext& context);
// Removes the selected notes; the caret goes where the earliest of them was shown.
ScoreEditResult remove(const NoteSelection& selection, const ScoreEditContext& context);

// The value of a digit key: 1 whole, 2 half, 3 quarter, 4 eighth, 5 sixteenth.
std::optional<NoteValue> noteValue(int digit);

// The last step of every edit: drops the removed notes, orders the rest by start on the
// 960-tick grid, then pitch, then old index, and carries the selection along.
ScoreEditResult finish(const std::vector<PartNote>& notes, const NoteSelection& removed,
                       const NoteSelection& selection, std::optional<ScoreCaret> caret);

// ---- Edits of the selected notes; each edited note becomes what the score shows ----

// A new length, at least one tick; notes written inside the new length on the same
// staff go.
ScoreEditResult changeLength(const NoteSelection& selection, ScoreTicks ticks,
                             const ScoreEditContext& context);
// A dotted eighth, quarter or half loses its dot; anything else gains one.
ScoreEditResult toggleDot(const NoteSelection& selection, const ScoreEditContext& context);
// Joins each selected note with the next shown note of the same pitch on its staff.
ScoreEditResult tie(const NoteSelection& selection, const ScoreEditContext& context);
ScoreEditResult transpose(const NoteSelection& selection, int semitones,
                          const ScoreEditContext& context);

struct SpellResult {
    ScoreEditResult edit;
    std::vector<ScoreSpelling> spellings;  // by tick, then pitch

    friend bool operator==(const SpellResult&, const SpellResult&) = default;
};
// Sharpens (or flattens) the selected notes by a semitone, with a spelling that keeps
// each note's letter where an alter of at most two allows it.
SpellResult spell(const NoteSelection& selection, bool up, const ScoreEditContext& context);

// The spellings that still name a shown note (same tick and pitch).
std::vector<ScoreSpelling> keptSpellings(const std::vector<ScoreSpelling>& spellings,
                                         const ScoreEditContext& context);

struct StepResult {
    NoteSelection selection;
    std::optional<ScoreCaret> caret;  // none: no caret (or, after a chord step, unchanged)

    friend bool operator==(const StepResult&, const StepResult&) = default;
};
// The next (or previous) written position: the whole chord there on the staff of the
// earliest selected note, else the caret moved to the next event of its staff.
StepResult step(const NoteSelection& selection, std::optional<ScoreCaret> caret, bool forward,
                const ScoreEditContext& context);

}  // namespace ScoreEditing

}  // namespace cadrillo
