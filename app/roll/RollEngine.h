/*
 * Gives the roll's commands their own vocabulary over the note engine: small inline wrappers that
 * pass notes, and mostly a selection, to one engine call and return its result unchanged. They
 * hold no state and test nothing themselves, so ranges and empty input are left to the engine.
 * Where a wrapper adds something, it is a fixed choice, such as the scope that legato and
 * removeOverlaps share. RollGesture takes its box selection and its quantizing from here, and
 * shows the quantized edit as a preview before committing it.
 */
#pragma once

// The note editing engine's operations under the names the roll's commands are written in.
// The engine keeps its own names; this is the one place that says which is which.

#include <cstdint>
#include <set>
#include <vector>

#include "core/editing/BrushPattern.h"
#include "core/editing/ControllerEditing.h"
#include "core/editing/NoteClip.h"
#include "core/editing/NoteDeletion.h"
#include "core/editing/NoteEdit.h"
#include "core/editing/NoteSelection.h"
#include "core/editing/NoteTiming.h"
#include "core/editing/Quantize.h"
#include "core/model/ControllerEvent.h"
#include "core/model/PartNote.h"
#include "core/model/QuantizeSettings.h"

namespace cadrillo::RollEngine {

using Notes = std::vector<PartNote>;

// ---- Selections ----
inline NoteSelection startingIn(const Notes& n, QuarterNotes lower, QuarterNotes upper) {
    return NoteSelection::inRange(n, lower, upper);
}
inline NoteSelection overlapped(const Notes& n, const NoteSelection& s) {
    return NoteSelection::overlapping(n, s);
}
inline NoteSelection equal(const Notes& n, const NoteSelection& s) {
    // The roll's "equal" is the engine's samePitch and its "similar", below, is samePitchClass.
    // Both take the same arguments, so a swap would compile unnoticed.
    return NoteSelection::samePitch(n, s);
}
inline NoteSelection similar(const Notes& n, const NoteSelection& s) {
    return NoteSelection::samePitchClass(n, s);
}
inline NoteSelection sameSubpositions(const Notes& n, const NoteSelection& s, QuarterNotes beat) {
    return NoteSelection::samePosition(n, s, beat);
}
inline NoteSelection highest(const Notes& n, const NoteSelection& s) {
    return NoteSelection::topVoice(n, s);
}
inline NoteSelection lowest(const Notes& n, const NoteSelection& s) {
    return NoteSelection::bottomVoice(n, s);
}
inline NoteSelection inBox(const Notes& n, int low, int high, QuarterNotes from, QuarterNotes to) {
    // The pitch bounds come first, then the time bounds, each pair with the lower value first.
    // Within a pair the types are the same, so the compiler does not catch exchanged arguments.
    return NoteSelection::inRect(n, low, high, from, to);
}
inline NoteSelection withPitches(const Notes& n, const std::set<int>& pitches) {
    return NoteSelection::pitches(n, pitches);
}

// ---- Edits ----
inline NoteEdit deleteAfterEnd(const Notes& n, QuarterNotes partLength) {
    return NoteEditing::deleteAfter(n, partLength);
}
inline NoteEdit repeatNotes(const Notes& n, const NoteSelection& s, std::int64_t count,
                            QuarterNotes span, QuarterNotes partLength) {
    // The span and the part length share one type and stand side by side: the distance between
    // repeats' sources comes from the caller as span, and the part length goes last, as in the
    // other edits here.
    return NoteEditing::repeatSelection(n, s, count, span, partLength);
}
inline NoteEdit quantize(const QuantizeSettings& settings, const Notes& n, const NoteSelection& s,
                         QuarterNotes partLength) {
    // Called without a qualifier, apply is looked up through the enclosing namespace and the types
    // of its arguments, not in NoteEditing like the edits above; restore, below, is found in the
    // same way.
    return apply(settings, n, s, partLength);
}
inline NoteEdit dequantize(const QuantizeSettings& settings, const Notes& n, const NoteSelection& s,
                           QuarterNotes partLength) {
    return restore(settings, n, s, partLength);
}
inline NoteEdit timing(const Notes& n, const NoteSelection& s, const NoteTiming::Transform& t,
                       QuarterNotes partLength) {
    return NoteTiming::transform(n, s, t, partLength);
}
// Measured to the next note of any pitch.
inline NoteEdit legato(const Notes& n, const NoteSelection& s) {
    return NoteTiming::legato(n, s, NoteTiming::Scope::following, false);
}
inline NoteEdit removeOverlaps(const Notes& n, const NoteSelection& s) {
    return NoteTiming::removeOverlaps(n, s, NoteTiming::Scope::following);
}

// ---- Lanes and brush ----
inline std::vector<ControllerEvent> removeKind(const std::vector<ControllerEvent>& events,
                                               ControllerKind kind) {
    return ControllerEditing::removing(events, kind);
}
inline BrushPattern makeBrushPattern(const Notes& n, QuarterNotes gridStep) {
    return BrushPattern::fromNotes(n, gridStep);
}

}  // namespace cadrillo::RollEngine
