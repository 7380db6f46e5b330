/*
 * Maps a tick index to its beat and kind of sound, and the tempo to a tick length in frames.
 */
#include "core/render/ClickPattern.h"

#include <cmath>

namespace cadrillo {

std::int64_t ClickPattern::framesPerTick(double sampleRate) const {
    return static_cast<std::int64_t>(
        std::round(sampleRate * 60.0 / static_cast<double>(settings.bpm.value()) /
                   static_cast<double>(ticksPerBeat())));
}

ClickPattern::Tick ClickPattern::tick(std::int64_t index) const {
    const std::int64_t perBeat = ticksPerBeat();
    const std::int64_t beatIndex = index / perBeat;
    // With 2 ticks a beat and 4 beats, index 9 is beat 4, which wraps to beat 0, one tick in.
    const std::int64_t beat = beatIndex % settings.timeSignature.beats;
    const std::int64_t withinBeat = index - perBeat * beatIndex;
    const BeatAccent accent = settings.accent(beat);
    Kind kind;
    // Tested first, so a muted beat silences its subdivisions too.
    if (accent == BeatAccent::mute)
        kind = Kind::silent;
    else if (withinBeat != 0)
        kind = Kind::subdivision;
    else
        kind = accent == BeatAccent::normal ? Kind::beat : Kind::accent;
    return Tick{kind, beat, withinBeat == 0};
}

}  // namespace cadrillo
