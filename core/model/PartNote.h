#pragma once

// One note of a part. Positions are quarter notes from the part's start, free values in
// memory; saving puts them on the 960-ticks-per-quarter grid (roundedToTicks).
// The offsets remember where timing and expression settings moved a note from, each
// the played value minus the current one.

#include <cstdint>
#include <functional>
#include <optional>

#include "core/model/JSONValue.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

struct PartNote {
    std::uint8_t pitch = 60;  // MIDI note number
    QuarterNotes start{0};
    QuarterNotes length{1};
    std::uint8_t velocity = 100;
    bool muted = false;
    std::optional<QuarterNotes> quantizeOffset;
    std::optional<QuarterNotes> gateOffset;
    std::optional<std::int64_t> velocityOffset;
    std::optional<std::int64_t> pitchOffset;

    PartNote() = default;
    // Not muted, no offsets.
    PartNote(std::uint8_t pitch, QuarterNotes start, QuarterNotes length, std::uint8_t velocity)
        : pitch(pitch), start(start), length(length), velocity(velocity) {}

    QuarterNotes playedStart() const { return start + quantizeOffset.value_or(QuarterNotes(0)); }
    QuarterNotes playedLength() const { return length + gateOffset.value_or(QuarterNotes(0)); }
    std::int64_t playedVelocity() const { return velocity + velocityOffset.value_or(0); }
    std::int64_t playedPitch() const { return pitch + pitchOffset.value_or(0); }

    // On the tick grid: start not before 0, at least one tick long, the end kept where
    // it rounds to; offsets that round to nothing are dropped.
    PartNote roundedToTicks() const;

    // "pitch" (0...255), "start" and "length" are required; a "velocity" that is not
    // 0...255 or a "muted" that is not a boolean fails the note (DecodingError).
    static PartNote fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const PartNote&, const PartNote&) = default;
};

}  // namespace cadrillo

// Over the same fields as equality; 0.0 and -0.0 compare equal, so they hash alike.
template <>
struct std::hash<cadrillo::PartNote> {
    std::size_t operator()(const cadrillo::PartNote& note) const noexcept;
};
