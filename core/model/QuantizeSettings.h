#pragma once

// A part's quantize setting, kept in its sidecar under "quantize".

#include <cstdint>
#include <optional>

#include "core/model/JSONValue.h"
#include "core/model/QuantizeGrid.h"

namespace cadrillo {

struct QuantizeSettings {
    std::optional<QuantizeGrid> grid;  // none: quantize is off
    double strength = 100;             // percent, 0...100
    double swing = 50;                 // off-beat place in a pair, percent, 0...100
    std::int64_t range = 0;            // capture range, signed, ticks at 960 per quarter
    std::int64_t flam = 0;             // spread of notes landing together, signed ticks per note
    bool smart = false;                // moves chords and clusters as blocks

    // Lenient key by key; only a value that is not an object fails (DecodingError).
    static QuantizeSettings fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const QuantizeSettings&, const QuantizeSettings&) = default;
};

}  // namespace cadrillo
