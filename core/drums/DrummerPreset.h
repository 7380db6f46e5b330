#pragma once

// A named starting point for one style. Applying it leaves the locked knobs, the manual
// pattern, the followed bass, the placed fills and the seed alone.

#include <cstdint>
#include <span>
#include <string>

#include "core/drums/DrummerSettings.h"

namespace cadrillo {

struct DrummerPreset {
    struct Fills {
        std::int64_t amount = 0;
        std::int64_t complexity = 0;
    };

    std::string name;
    DrummerStyle style = DrummerStyle::rock;
    std::int64_t complexity = 0;
    // Becomes the loudness.
    std::int64_t intensity = 0;
    PieceChoice kickSnare;
    HandLead lead = HandLead::hiHat;
    // The choice for the piece the lead names.
    PieceChoice hand;
    HiHatPosition hiHat = HiHatPosition::auto_;
    CymbalSound cymbal = CymbalSound::auto_;
    Fills fills;
    std::int64_t swing = 0;
    bool sixteenths = false;
    std::int64_t ghosts = 0;
    Percussion percussion;
    SnareSound snare = SnareSound::auto_;
    std::int64_t dynamics = 100;

    // The settings with the preset applied, then clamped; `settings` is not changed.
    DrummerSettings apply(const DrummerSettings& settings) const;

    // Presets are told apart by name and style only.
    friend bool operator==(const DrummerPreset& a, const DrummerPreset& b) {
        return a.name == b.name && a.style == b.style;
    }
};

namespace DrummerPresets {

// The style's presets in menu order (five for rock, indie and pop, four for the others).
std::span<const DrummerPreset> presets(DrummerStyle style);

}  // namespace DrummerPresets

}  // namespace cadrillo
