#pragma once

// The offsets of one sounding note of a part, kept in the part's sidecar and matched back
// to the note by its pitch and start.

#include <cstdint>
#include <optional>

#include "core/model/JSONValue.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

struct PartTimingRecord {
    std::uint8_t pitch = 0;
    QuarterNotes start{0};  // on the 960-tick grid
    std::optional<QuarterNotes> quantizeOffset;
    std::optional<QuarterNotes> gateOffset;
    std::optional<std::int64_t> velocityOffset;
    std::optional<std::int64_t> pitchOffset;

    // "pitch" (0...255) and "start" are required; an offset that is present but of the
    // wrong type fails the record (DecodingError). Other keys are ignored.
    static PartTimingRecord fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const PartTimingRecord&, const PartTimingRecord&) = default;
};

}  // namespace cadrillo
