#pragma once

// What a metronome face remembers of the beats it has seen: the last beat's serial, the
// frame in which it first saw it, and the beat's place in the bar.

#include <cstdint>
#include <limits>

#include "app/base/AppClock.h"
#include "core/render/BeatSignal.h"
#include "core/render/MetronomeSettings.h"

namespace cadrillo {

struct PulseClock {
    std::int64_t serial = -1;
    // The distant past: no pulse before the first beat.
    AppClock::Duration onset = AppClock::Duration::min() / 2;
    std::int64_t beat = 0;

    // Takes a beat the renderer has published since the last frame (serial first, then
    // beat), and returns the pulse's brightness in this frame, 0 to 1.
    double level(const BeatSignal& signal, const MetronomeSettings& settings,
                 AppClock::Duration frame);
};

}  // namespace cadrillo
