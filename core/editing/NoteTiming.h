#pragma once

// Changing lengths and positions by rule: the timing transforms, the time stretch, legato,
// removing overlaps, and a part's gate time.

#include <optional>
#include <vector>

#include "core/editing/NoteEdit.h"
#include "core/model/GateTime.h"

namespace cadrillo {

namespace NoteTiming {

// Which later note counts as a note's next: the earliest one starting more than the
// tolerance after it that is selected, any, or of the same pitch.
enum class Scope { selected, following, repeated };

struct Transform {
    enum class Kind {
        fixedLength,      // the length becomes the value
        maximumLength,    // the length is lowered to the value
        minimumLength,    // the length is raised to the value
        quantizeLength,   // the length rounded to whole steps of the value, at least one
        doubleSpeed,      // lengths and distances from the earliest selected start halved
        halfSpeed,        // ... doubled
        reversePosition,  // starts mirrored between the earliest and latest selected start
    };

    Kind kind = Kind::fixedLength;
    QuarterNotes value{0};  // only for the first four kinds

    static Transform fixedLength(QuarterNotes v) { return {Kind::fixedLength, v}; }
    static Transform maximumLength(QuarterNotes v) { return {Kind::maximumLength, v}; }
    static Transform minimumLength(QuarterNotes v) { return {Kind::minimumLength, v}; }
    static Transform quantizeLength(QuarterNotes step) { return {Kind::quantizeLength, step}; }
    static Transform doubleSpeed() { return {Kind::doubleSpeed}; }
    static Transform halfSpeed() { return {Kind::halfSpeed}; }
    static Transform reversePosition() { return {Kind::reversePosition}; }

    friend bool operator==(const Transform& a, const Transform& b);
};

// Each selected note changed as the transform says, then kept inside the part and at least
// a tick long. Unchanged without a selected note.
NoteEdit transform(const std::vector<PartNote>& notes, const NoteSelection& selection,
                   const Transform& transform, QuarterNotes partLength);

// Lengths and distances from the anchor scaled by the factor; a negative factor mirrors the
// notes around the anchor. Unchanged for a factor within 1e-6 of 0.
NoteEdit stretch(const std::vector<PartNote>& notes, const NoteSelection& selection,
                 QuarterNotes anchor, double factor, QuarterNotes partLength);

// Each selected note reaches its next note's start, a little short of it or, with
// `overlap`, a little past it. Starts never change.
NoteEdit legato(const std::vector<PartNote>& notes, const NoteSelection& selection, Scope scope,
                bool overlap);

// Each selected note that runs into its next note ends a little before it.
NoteEdit removeOverlaps(const std::vector<PartNote>& notes, const NoteSelection& selection,
                        Scope scope);

}  // namespace NoteTiming

// A part's gate setting applied to every note, starting from the length each note had before
// gating (kept in its gate offset), so that none restores them. Nothing selected.
NoteEdit apply(const std::optional<GateTime>& gate, const std::vector<PartNote>& notes,
               QuarterNotes partLength);

}  // namespace cadrillo
