/*
 * Turns beats published by the render thread into a brightness: a changed serial restarts the
 * pulse at this frame, and its acquire load must come before the relaxed beat load.
 */
#include "app/metronome/views/PulseClock.h"

#include <chrono>

namespace cadrillo {

double PulseClock::level(const BeatSignal& signal, const MetronomeSettings& settings,
                         AppClock::Duration frame) {
    const std::int64_t seen = signal.serial.load(std::memory_order_acquire);
    if (seen != serial) {
        serial = seen;
        onset = frame;
        beat = signal.beat.load(std::memory_order_relaxed);
    }
    const double since = std::chrono::duration<double>(frame - onset).count();
    return MetronomePulse::level(beat, settings, Seconds(since));
}

}  // namespace cadrillo
