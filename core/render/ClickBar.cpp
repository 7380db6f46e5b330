/*
 * Renders one bar of the metronome into a single buffer and lists where its ticks begin, taking
 * kinds and lengths from the clamped ClickPattern and waveforms from ClickSounds.
 */
#include "core/render/ClickBar.h"

#include <algorithm>

#include "core/render/ClickSounds.h"

namespace cadrillo::ClickBar {

Rendered render(const MetronomeSettings& settings, double sampleRate) {
    const ClickPattern pattern(settings);
    const auto& s = pattern.settings;
    // The rounded tick length can be 0 at a very low sample rate.
    const std::int64_t frames = std::max<std::int64_t>(1, pattern.framesPerTick(sampleRate));
    const std::int64_t ticks = pattern.ticksPerBeat() * s.timeSignature.beats;
    Rendered out;
    out.samples.assign(static_cast<std::size_t>(ticks * frames), 0.0f);
    out.ticks.reserve(static_cast<std::size_t>(ticks));
    const ClickSounds sounds = ClickSounds::make(s.sound, sampleRate);
    const double level = s.muted ? 0.0 : s.volume;
    for (std::int64_t i = 0; i < ticks; ++i) {
        const auto tick = pattern.tick(i);
        out.ticks.push_back(Tick{frames * i, tick.kind, tick.beat});
        const auto sound = sounds.forKind(tick.kind);
        // A sound longer than its tick is cut there, so ticks do not overlap and the last one
        // stays inside the bar.
        const auto count = std::min<std::size_t>(sound.size(), static_cast<std::size_t>(frames));
        float* dest = out.samples.data() + frames * i;
        for (std::size_t k = 0; k < count; ++k)
            dest[k] = static_cast<float>(sound[k] * level);
    }
    return out;
}

}  // namespace cadrillo::ClickBar
