#pragma once

// A part as the audio engine plays it: notes and controllers repeating in a loop, asked
// for the events of each render window. The forms that fill a caller's vector are for the
// render thread and never allocate.

#include <array>
#include <cstdint>
#include <vector>

#include "core/model/ControllerEvent.h"
#include "core/model/PartNote.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

// A note-on (velocity above 0) or note-off (velocity 0) of a part loop.
struct PartEvent {
    QuarterNotes quarter{0};  // from the start of repetition 0
    std::uint8_t pitch = 0;
    std::uint8_t velocity = 0;

    friend bool operator==(const PartEvent&, const PartEvent&) = default;
};

// One complete MIDI channel message of a part's controller lane, on the first channel.
struct PartControlEvent {
    QuarterNotes quarter{0};
    std::array<std::uint8_t, 3> data{};
    std::uint8_t size = 0;  // 2 or 3 bytes of data are used

    std::vector<std::uint8_t> bytes() const { return {data.begin(), data.begin() + size}; }

    friend bool operator==(const PartControlEvent& a, const PartControlEvent& b) {
        return a.quarter == b.quarter && a.bytes() == b.bytes();
    }
};

// A part's notes and controller events repeating every lengthQuarters from quarter 0,
// asked for the events of windows of quarter notes. The query forms that fill a
// caller's vector run on the render thread: they neither allocate nor free.
struct PartLoop {
    std::vector<PartNote> notes;
    QuarterNotes lengthQuarters{0};
    std::vector<ControllerEvent> controllers;

    PartLoop() = default;
    // Notes of one pitch are shortened so none rings into the next that starts later.
    PartLoop(std::vector<PartNote> notes, QuarterNotes lengthQuarters,
             std::vector<ControllerEvent> controllers = {});

    static void resolveOverlaps(std::vector<PartNote>& notes);

    // Events with from <= quarter < to, sorted: by quarter, note-offs before note-ons at
    // one quarter, otherwise in loop order.
    std::vector<PartEvent> noteEvents(QuarterNotes from, QuarterNotes to) const;
    std::vector<PartControlEvent> controlEvents(QuarterNotes from, QuarterNotes to) const;

    // The same into `out`, cleared first and never grown beyond its capacity: events past
    // it are left out. Returns the number of events the window holds, so a caller can
    // reserve more (off the render thread) when it exceeds out.capacity().
    std::size_t noteEvents(QuarterNotes from, QuarterNotes to, std::vector<PartEvent>& out) const;
    std::size_t controlEvents(QuarterNotes from, QuarterNotes to,
                              std::vector<PartControlEvent>& out) const;

    // Room for every event of any window up to this long.
    std::size_t noteEventCapacity(QuarterNotes window) const;
    std::size_t controlEventCapacity(QuarterNotes window) const;

    friend bool operator==(const PartLoop&, const PartLoop&) = default;
};

}  // namespace cadrillo
