#pragma once

// One bar of click rendered offline.

#include <cstdint>
#include <vector>

#include "core/render/ClickPattern.h"
#include "core/render/MetronomeSettings.h"

namespace cadrillo {

namespace ClickBar {

struct Tick {
    std::int64_t frame = 0;  // first sample of the tick within the bar
    ClickPattern::Kind kind = ClickPattern::Kind::beat;
    std::int64_t beat = 0;

    friend bool operator==(const Tick&, const Tick&) = default;
};

struct Rendered {
    std::vector<float> samples;
    std::vector<Tick> ticks;
};

Rendered render(const MetronomeSettings& settings, double sampleRate);

}  // namespace ClickBar

}  // namespace cadrillo
