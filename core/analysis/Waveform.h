#pragma once

// A coarse picture of a take: per bucket of frames the largest absolute sample (limited
// to 1), and the audio's length.

#include <vector>

#include "core/model/JSONValue.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

struct Waveform {
    std::vector<float> peaks;  // each in 0...1
    Seconds duration{0};

    // Strict: "peaks" (numbers) and "duration" (a number) are both required
    // (DecodingError otherwise).
    static Waveform fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const Waveform&, const Waveform&) = default;
};

}  // namespace cadrillo
