#pragma once

// The three short sounds of one click sound, mono, at one sample rate.

#include <random>
#include <span>
#include <vector>

#include "core/render/ClickPattern.h"
#include "core/render/MetronomeSettings.h"

namespace cadrillo {

struct ClickSounds {
    std::vector<float> accent;
    std::vector<float> beat;
    std::vector<float> subdivision;

    // The wood noise draws from a generator seeded by the system's random source.
    static ClickSounds make(ClickSound sound, double sampleRate);
    // The same with the caller's generator.
    static ClickSounds make(ClickSound sound, double sampleRate, std::mt19937_64& random);

    // The sound a tick of this kind plays; empty for a silent tick.
    std::span<const float> forKind(ClickPattern::Kind kind) const;

    friend bool operator==(const ClickSounds&, const ClickSounds&) = default;
};

}  // namespace cadrillo
