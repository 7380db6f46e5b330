/*
 * Finds the note and controller events of a repeating loop that fall in a half-open window of
 * quarters. Each query takes one path: repetitions() picks the copies of the loop the window can
 * touch, a forEach template walks them and hands matching events to a callback, and the collected
 * events are sorted. One form of each query grows its own vector; the other stays within the room
 * its caller reserved, which the capacity methods work out. Overlaps are dealt with in the
 * constructor, so the queries take note lengths as they find them.
 */
#include "core/render/PartLoop.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace cadrillo {

namespace {

struct Repetitions {
    std::int64_t first = 0;
    std::int64_t last = -1;
};

// Repetitions i from max(0, floor(max(from, 0) / L) - earlier) to floor(to / L); none for
// a window beyond what a 64-bit count can hold.
Repetitions repetitions(double from, double to, double length, std::int64_t earlier) {
    // The earlier repetition catches ends on the loop border: with length 4 and a window from 8,
    // floor(8 / 4) - 1 = 1, and a note of repetition 1 held to the loop's end stops at 4 + 4 = 8.
    const double first = std::floor(std::max(from, 0.0) / length) - static_cast<double>(earlier);
    const double last = std::floor(to / length);
    // Casting a double that is out of range to an integer is undefined, so such windows end here
    // with an empty range.
    if (!std::isfinite(first) || !std::isfinite(last) || last > 9e18) return {};
    return {std::max<std::int64_t>(0, static_cast<std::int64_t>(std::max(first, -1.0))),
            static_cast<std::int64_t>(last)};
}

// At one quarter a note's end must go out before the next start of its pitch, or it would cut off
// the note just begun.
bool noteEventBefore(const PartEvent& a, const PartEvent& b) {
    if (a.quarter != b.quarter) return a.quarter < b.quarter;
    return a.velocity == 0 && b.velocity != 0;
}

bool controlEventBefore(const PartControlEvent& a, const PartControlEvent& b) {
    return a.quarter < b.quarter;
}

// Stable and in place: the render-thread forms must not allocate, and their lists are
// a buffer long, nearly in order already.
template <class T, class Before>
void insertionSort(std::vector<T>& list, Before before) {
    for (std::size_t i = 1; i < list.size(); ++i) {
        T value = list[i];
        std::size_t j = i;
        // Passes only elements that belong strictly later, so equal events keep their order.
        for (; j > 0 && before(value, list[j - 1]); --j)
            list[j] = list[j - 1];
        list[j] = value;
    }
}

template <class Emit>
void forEachNoteEvent(const PartLoop& loop, double a, double b, Emit emit) {
    const double length = loop.lengthQuarters.value();
    // The negated comparison also rejects a NaN length.
    if (!(length > 0) || !(a < b) || b <= 0 || loop.notes.empty()) return;
    const auto reps = repetitions(a, b, length, 1);
    for (std::int64_t i = reps.first; i <= reps.last; ++i) {
        const double offset = static_cast<double>(i) * length;
        for (const auto& note : loop.notes) {
            const double start = note.start.value();
            const double noteLength = note.length.value();
            if (!(start >= 0) || !(start < length) || !(noteLength > 0)) continue;
            // Start and end are tested apart: a note that ends in a later window gets its off from
            // that later query.
            const double on = offset + start;
            // Velocity 0 would read as a note-off, so a note stored with 0 is raised to 1.
            if (a <= on && on < b)
                emit(PartEvent{QuarterNotes(on), note.pitch,
                               std::max<std::uint8_t>(note.velocity, 1)});
            // Notes are cut at the loop's end: with length 4, a start of 3 and a note length of 2
            // give an off at 4, not 5.
            const double off = offset + std::min(length, start + noteLength);
            if (a <= off && off < b) emit(PartEvent{QuarterNotes(off), note.pitch, 0});
        }
    }
}

PartControlEvent message(double quarter, const ControllerEvent& event) {
    const auto low = static_cast<std::uint8_t>(event.value & 0x7F);
    switch (event.kind.kind) {
        case ControllerKind::Case::cc:
            return {QuarterNotes(quarter),
                    {0xB0, static_cast<std::uint8_t>(event.kind.controller & 0x7F), low},
                    3};
        case ControllerKind::Case::pitchBend:
            // The bend is split into 7-bit halves, the low one first: 8192 becomes 0x00, 0x40.
            return {QuarterNotes(quarter),
                    {0xE0, low, static_cast<std::uint8_t>((event.value >> 7) & 0x7F)},
                    3};
        case ControllerKind::Case::channelPressure:
            break;
    }
    return {QuarterNotes(quarter), {0xD0, low, 0}, 2};
}

template <class Emit>
void forEachControlEvent(const PartLoop& loop, double a, double b, Emit emit) {
    const double length = loop.lengthQuarters.value();
    if (!(length > 0) || !(a < b) || b <= 0 || loop.controllers.empty()) return;
    // A controller event is a single point inside its own repetition, so no earlier one has to be
    // visited.
    const auto reps = repetitions(a, b, length, 0);
    for (std::int64_t i = reps.first; i <= reps.last; ++i) {
        const double offset = static_cast<double>(i) * length;
        for (const auto& event : loop.controllers) {
            const double position = event.position.value();
            if (!(position >= 0) || !(position < length)) continue;
            const double q = offset + position;
            if (a <= q && q < b) emit(message(q, event));
        }
    }
}

// Fills `out` up to its capacity and counts every event.
template <class T, class ForEach, class Before>
std::size_t fillReserved(std::vector<T>& out, ForEach forEach, Before before) {
    out.clear();
    std::size_t count = 0;
    forEach([&](const T& event) {
        ++count;
        // Pushing only below capacity keeps the vector from reallocating; count still goes on,
        // which is how the caller learns that events were left out.
        if (out.size() < out.capacity()) out.push_back(event);
    });
    insertionSort(out, before);
    return count;
}

std::size_t boundFor(std::size_t events, QuarterNotes window, QuarterNotes length,
                     std::size_t extraRepetitions) {
    if (events == 0 || !(length.value() > 0)) return 0;
    // A window of 6 over a length of 4 rounds up to 2 repetitions, and 3 extra make 5. The cap of
    // 1e9 below keeps the cast to an integer in range.
    const double reps = std::ceil(std::max(window.value(), 0.0) / length.value()) +
                        static_cast<double>(extraRepetitions);
    return static_cast<std::size_t>(std::min(reps, 1e9)) * events;
}

}  // namespace

PartLoop::PartLoop(std::vector<PartNote> notes, QuarterNotes lengthQuarters,
                   std::vector<ControllerEvent> controllers)
    : notes(std::move(notes)), lengthQuarters(lengthQuarters), controllers(std::move(controllers)) {
    resolveOverlaps(this->notes);
}

void PartLoop::resolveOverlaps(std::vector<PartNote>& notes) {
    // Sorting indices instead of notes leaves the list in its given order. These lists allocate,
    // so this must stay off the render thread.
    std::array<std::vector<std::size_t>, 256> byPitch;
    for (std::size_t i = 0; i < notes.size(); ++i)
        byPitch[notes[i].pitch].push_back(i);
    for (auto& indices : byPitch) {
        if (indices.size() < 2) continue;
        std::stable_sort(indices.begin(), indices.end(), [&](std::size_t x, std::size_t y) {
            return notes[x].start < notes[y].start;
        });
        for (std::size_t k = 0; k + 1 < indices.size(); ++k) {
            auto& a = notes[indices[k]];
            const auto& b = notes[indices[k + 1]];
            // The minimum only shortens: a note at 0 of length 3 is cut to 2 by one at 2, while a
            // length of 1 stays.
            if (b.start > a.start) a.length = std::min(b.start - a.start, a.length);
        }
    }
}

std::vector<PartEvent> PartLoop::noteEvents(QuarterNotes from, QuarterNotes to) const {
    std::vector<PartEvent> out;
    forEachNoteEvent(*this, from.value(), to.value(),
                     [&](const PartEvent& event) { out.push_back(event); });
    // The walk emits each note's off right after its on, and notes in list order, so events can
    // arrive out of time order.
    std::stable_sort(out.begin(), out.end(), noteEventBefore);
    return out;
}

std::vector<PartControlEvent> PartLoop::controlEvents(QuarterNotes from, QuarterNotes to) const {
    std::vector<PartControlEvent> out;
    forEachControlEvent(*this, from.value(), to.value(),
                        [&](const PartControlEvent& event) { out.push_back(event); });
    std::stable_sort(out.begin(), out.end(), controlEventBefore);
    return out;
}

std::size_t PartLoop::noteEvents(QuarterNotes from, QuarterNotes to,
                                 std::vector<PartEvent>& out) const {
    return fillReserved(
        out, [&](auto emit) { forEachNoteEvent(*this, from.value(), to.value(), emit); },
        noteEventBefore);
}

std::size_t PartLoop::controlEvents(QuarterNotes from, QuarterNotes to,
                                    std::vector<PartControlEvent>& out) const {
    return fillReserved(
        out, [&](auto emit) { forEachControlEvent(*this, from.value(), to.value(), emit); },
        controlEventBefore);
}

std::size_t PartLoop::noteEventCapacity(QuarterNotes window) const {
    // A note gives an on and an off a repetition; a window visits one repetition early
    // and may touch one more at each end.
    return boundFor(2 * notes.size(), window, lengthQuarters, 3);
}

std::size_t PartLoop::controlEventCapacity(QuarterNotes window) const {
    // A window from 3 to 9 over a length of 4 touches repetitions 0, 1 and 2, one more than ceil(6
    // / 4) = 2; the bound allows two more.
    return boundFor(controllers.size(), window, lengthQuarters, 2);
}

}  // namespace cadrillo
