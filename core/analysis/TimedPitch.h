#pragma once

// A note reduced to what scoring compares: its span and pitch.

#include <cstdint>

#include "core/model/JSONValue.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

struct TimedPitch {
    Seconds start{0};
    Seconds end{0};
    std::int64_t pitch = 0;

    // "start", "end" and "pitch" are all required (DecodingError).
    static TimedPitch fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const TimedPitch&, const TimedPitch&) = default;
};

}  // namespace cadrillo
