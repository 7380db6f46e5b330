#pragma once

// One hit the Drummer generates.

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/drums/DrumVoice.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

struct DrummerHit {
    DrumVoice voice = DrumVoice::kick;
    // From the start of the region, never below 0.
    QuarterNotes position{0};
    // 1...127.
    std::uint8_t velocity = 1;

    friend bool operator==(const DrummerHit&, const DrummerHit&) = default;
};

}  // namespace cadrillo

// Over the three fields, the voice by its stored text; -0 hashes as 0, as it compares.
template <>
struct std::hash<cadrillo::DrummerHit> {
    std::size_t operator()(const cadrillo::DrummerHit& h) const noexcept {
        const double position = h.position.value() == 0 ? 0.0 : h.position.value();
        std::size_t out = std::hash<std::string_view>{}(cadrillo::rawValue(h.voice));
        out = out * 1000003 ^ std::hash<double>{}(position);
        return out * 1000003 ^ std::hash<std::uint8_t>{}(h.velocity);
    }
};
