#pragma once

// A part rendered to timed MIDI messages for export, outside the real-time engine.

#include <cstdint>
#include <vector>

#include "core/model/Tempo.h"
#include "core/model/TimeUnits.h"
#include "core/render/PartLoop.h"

namespace cadrillo {

// One complete MIDI message at a time from the start of a bounce.
struct TimedMIDI {
    Seconds seconds{0};
    std::vector<std::uint8_t> bytes;

    friend bool operator==(const TimedMIDI&, const TimedMIDI&) = default;
};

namespace Bounce {

// The loop's notes and controllers over [0, total) at a tempo in quarter notes a minute,
// on the first channel, sorted by time; at one time note-offs come first, then
// controllers, then note-ons. Notes still sounding at the end are closed there.
std::vector<TimedMIDI> render(const PartLoop& loop, QuarterNotes total, QuarterTempo quarterBPM);

}  // namespace Bounce

}  // namespace cadrillo
