/*
 * Turns key presses, rests and sustains into notes at a moving step position. press chooses
 * between chord mode, joining the keys still held, and a new step; of these, the new step alone
 * moves position. It records the start and pitches entered, and sustain finds its notes by them,
 * so the caller must pass in the notes that press returned.
 */
#include "core/editing/StepInputSession.h"

#include <algorithm>
#include <cmath>

#include "core/editing/EditingMath.h"

namespace cadrillo {

namespace {

bool near(QuarterNotes a, QuarterNotes b) {
    return std::abs((a - b).value()) <= editing::tolerance;
}

}  // namespace

StepInputSession::StepInputSession(QuarterNotes position)
    : position(std::max(editing::finiteOrZero(position), QuarterNotes(0))) {}

PartNote StepInputSession::press(std::uint8_t pitch, const StepInput& input) {
    const QuarterNotes step = input.quarters();
    QuarterNotes start;
    if (input.chord) {
        if (!chordStart) chordStart = position;
        start = *chordStart;
        lastStart = start;
    } else if (lastStart && !held.empty()) {
        // With sixteenths from 0, the first key moves position to 0.25; a second key pressed while
        // it is held still starts at 0.
        start = *lastStart;  // joins the chord being played
        chordStart.reset();
    } else {
        // The first note after a chord-mode chord goes one step after it.
        start = position + (chordStart && near(*chordStart, position) ? step : QuarterNotes(0));
        chordStart.reset();
        lastStart = start;
        position = start + step;
    }
    // Pitches gather while the start stays the same, so a sustain reaches the whole chord.
    if (!addedStart || !near(*addedStart, start)) {
        added.clear();
        addedStart = start;
    }
    added.insert(pitch);
    held.insert(pitch);
    return PartNote(pitch, start, step, static_cast<std::uint8_t>(rawValue(input.dynamic)));
}

std::optional<std::uint8_t> StepInputSession::release(std::uint8_t pitch) {
    if (held.erase(pitch) == 0) return std::nullopt;
    return pitch;
}

void StepInputSession::rest(const StepInput& input) {
    position += input.quarters();
    // With lastStart gone, the next key begins a new step even if other keys are still held.
    lastStart.reset();
    chordStart.reset();
}

std::vector<PartNote> StepInputSession::sustain(std::vector<PartNote> notes,
                                                const StepInput& input) {
    if (!lastStart) return notes;
    const QuarterNotes step = input.quarters();
    position += step;
    // Chord mode follows the position, while lastStart stays, so another sustain lengthens the
    // same notes again.
    if (chordStart) chordStart = position;
    for (auto& note : notes)
        if (near(note.start, *lastStart) && added.contains(note.pitch)) note.length += step;
    return notes;
}

}  // namespace cadrillo

std::size_t std::hash<cadrillo::StepInputSession>::operator()(
    const cadrillo::StepInputSession& s) const noexcept {
    using Q = cadrillo::QuarterNotes;
    const auto optional = [](const std::optional<Q>& q) {
        // A set value gives an odd number, so it cannot equal the 0 of an empty one.
        return q ? std::hash<Q>{}(*q) * 2 + 1 : std::size_t{0};
    };
    std::size_t h = std::hash<Q>{}(s.position);
    h = h * 31 + optional(s.lastStart);
    h = h * 31 + optional(s.addedStart);
    h = h * 31 + optional(s.chordStart);
    for (auto p : s.held)
        h = h * 31 + p;
    h = h * 31 + 257;  // between the two sets
    for (auto p : s.added)
        h = h * 31 + p;
    return h;
}
