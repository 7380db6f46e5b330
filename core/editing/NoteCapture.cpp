/*
 * Collects key and pedal stamps as quarter-note positions and turns them into part notes and
 * sustain events. A key moves from held to finished when it is released, while pedal changes are
 * stored as they arrive. The reading methods are const and close whatever is still down at the
 * given time in their own results, so capture can go on afterwards. Clean-up for the part happens
 * there, not while recording.
 */
#include "core/editing/NoteCapture.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

#include "core/editing/EditingMath.h"
#include "core/editing/NoteEdit.h"

namespace cadrillo {

namespace {

// Notes starting up to a sixteenth early were meant for the downbeat.
constexpr QuarterNotes earliestKept{-0.25};
constexpr ControllerKind sustain = ControllerKind::cc(64);

}  // namespace

QuarterNotes NoteCapture::position(HostTime time) const {
    // Converted to double before subtracting, so a stamp before the downbeat comes out negative.
    // At 2 quarters per second, 1.5 s elapsed with 0.25 s latency gives 2.5.
    const double elapsed =
        (static_cast<double>(time.value()) - static_cast<double>(downbeatHostTime.value())) /
        hostTicksPerSecond;
    return QuarterNotes(quartersPerSecond * (elapsed - latency));
}

void NoteCapture::setLatency(double seconds) {
    // Must be taken before latency is overwritten. At 2 quarters per second, going from 0 to 0.1 s
    // shifts by -0.2; note lengths stay, as both ends move alike.
    const QuarterNotes shift(quartersPerSecond * (latency - seconds));
    latency = seconds;
    for (auto& [pitch, key] : held)
        key.start += shift;
    for (PartNote& note : finished)
        note.start += shift;
    for (PedalChange& change : pedalChanges)
        change.position += shift;
}

void NoteCapture::noteOn(std::uint8_t pitch, std::uint8_t velocity, HostTime time) {
    // Without this release the assignment below would overwrite the held start and lose the first
    // note.
    if (held.contains(pitch)) noteOff(pitch, time);
    held[pitch] = {position(time), velocity};
}

void NoteCapture::noteOff(std::uint8_t pitch, HostTime time) {
    const auto it = held.find(pitch);
    if (it == held.end()) return;
    finished.emplace_back(pitch, it->second.start, position(time) - it->second.start,
                          it->second.velocity);
    held.erase(it);
}

void NoteCapture::sustainPedal(bool down, HostTime time) {
    pedalChanges.push_back({position(time), down});
}

std::vector<PartNote> NoteCapture::rawNotes(HostTime time) const {
    std::vector<PartNote> out = finished;
    const QuarterNotes now = position(time);
    for (const auto& [pitch, key] : held)
        out.emplace_back(pitch, key.start, now - key.start, key.velocity);
    return out;
}

std::vector<PartNote> NoteCapture::notes(HostTime time) const {
    std::vector<PartNote> out;
    for (auto note : rawNotes(time)) {
        if (note.start < earliestKept) continue;
        if (note.start < QuarterNotes(0)) {
            // start is negative here, so adding it shortens the note and keeps its end: start -0.1
            // with length 0.5 becomes 0 with 0.4.
            note.length += note.start;
            note.start = QuarterNotes(0);
        }
        note.length = std::max(note.length, NoteEditing::minimumLength);
        out.push_back(note);
    }
    // Starts compared in a total order, so that even a clock that gives NaN sorts safely.
    std::stable_sort(out.begin(), out.end(), [](const PartNote& a, const PartNote& b) {
        if (auto c = std::weak_order(a.start.value(), b.start.value()); c != 0) return c < 0;
        return a.pitch < b.pitch;
    });
    return out;
}

std::vector<ControllerEvent> NoteCapture::pedalEvents(
    HostTime time, std::optional<QuarterNotes> partLength) const {
    // The last allowed position is one tick before the part's end.
    const QuarterNotes limit = partLength ? *partLength - editing::oneTick
                                          : QuarterNotes(std::numeric_limits<double>::infinity());
    const QuarterNotes end = std::min(position(time), limit);
    // Never before the part's start, even when the part is shorter than a tick.
    const auto placed = [&](QuarterNotes p) {
        return std::max(std::min(p, limit), QuarterNotes(0));
    };

    std::vector<ControllerEvent> out;
    const auto add = [&](QuarterNotes p, std::int64_t value) {
        const ControllerEvent e{sustain, p, value};
        // A later change at the same place wins.
        if (!out.empty() && out.back().position == p)
            out.back() = e;
        else
            out.push_back(e);
    };
    bool down = false;
    for (const auto& change : pedalChanges) {
        // Repeated presses or releases add no event; down is the state after the last change that
        // counted.
        if (change.down == down) continue;
        add(placed(change.position), change.down ? 127 : 0);
        down = change.down;
    }
    // If the press was itself held back to the limit, this release lands on the same place and
    // replaces it.
    if (down) add(std::max(end, QuarterNotes(0)), 0);
    // A pedal pressed and released before the downbeat leaves this: both changes are placed at 0,
    // the release wins, and it has nothing to release.
    if (!out.empty() && out.front().value == 0 && out.front().position == QuarterNotes(0))
        out.erase(out.begin());
    return out;
}

}  // namespace cadrillo
