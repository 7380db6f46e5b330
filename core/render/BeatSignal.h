#pragma once

// The latest beat and the armed downbeat, written by the render thread and read by
// any thread. Readers read serial before beat; with relaxed ordering a poll may pair a
// new serial with the previous beat once.

#include <atomic>
#include <bit>
#include <cstdint>

#include "core/model/TimeUnits.h"

namespace cadrillo {

struct BeatSignal {
    std::atomic<std::int64_t> beat{0};    // within the bar, of the latest beat start
    std::atomic<std::int64_t> serial{0};  // beat starts rendered so far; never reset
    // When the armed downbeat sounds, in host ticks; 0 while none is computed yet.
    std::atomic<std::uint64_t> downbeatHostTime{0};
    std::atomic<std::uint64_t> quarterBits{0};  // position at the end of the last buffer
    std::atomic<std::uint64_t> downbeatQuarterBits{0};

    QuarterNotes quarter() const {
        return QuarterNotes(std::bit_cast<double>(quarterBits.load(std::memory_order_relaxed)));
    }
    QuarterNotes downbeatQuarter() const {
        return QuarterNotes(
            std::bit_cast<double>(downbeatQuarterBits.load(std::memory_order_relaxed)));
    }
    HostTime downbeat() const { return HostTime(downbeatHostTime.load(std::memory_order_relaxed)); }
};

}  // namespace cadrillo
