#pragma once

// The click's bar as ticks: which sound every tick plays and which beat it belongs to.

#include <cstdint>

#include "core/render/MetronomeSettings.h"

namespace cadrillo {

struct ClickPattern {
    enum class Kind { accent, beat, subdivision, silent };

    struct Tick {
        Kind kind = Kind::beat;
        std::int64_t beat = 0;    // within the bar, from 0
        bool startsBeat = false;  // the first tick of its beat

        friend bool operator==(const Tick&, const Tick&) = default;
    };

    MetronomeSettings settings;  // always clamped

    ClickPattern() = default;
    explicit ClickPattern(const MetronomeSettings& settings) : settings(settings.clamped()) {}

    std::int64_t ticksPerBeat() const { return clicksPerBeat(settings.subdivision); }
    // Rounded to the nearest frame, without a lower bound.
    std::int64_t framesPerTick(double sampleRate) const;
    // For a tick index of 0 or more.
    Tick tick(std::int64_t index) const;

    friend bool operator==(const ClickPattern&, const ClickPattern&) = default;
};

}  // namespace cadrillo
