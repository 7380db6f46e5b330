#pragma once

// Host time for code whose moments must line up with the audio's time stamps (note
// capture, recording, the click): the steady clock in nanoseconds.

#include <chrono>

#include "core/model/TimeUnits.h"

namespace cadrillo::HostClock {

// The monotonic clock the audio time stamps count in, 1e9 ticks a second.
inline constexpr double ticksPerSecond = hostTicksPerSecond;

inline HostTime now() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return HostTime(static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since).count()));
}

}  // namespace cadrillo::HostClock
