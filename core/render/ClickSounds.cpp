/*
 * Synthesises the metronome's waveforms. make() builds accent, beat and subdivision buffers that
 * differ in pitch and level, the accent being highest and loudest, and forKind() picks the one for
 * a tick. One random generator runs through the three, so passing in an equally seeded one repeats
 * the noise.
 */
#include "core/render/ClickSounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cadrillo {

namespace {

struct Voice {
    double frequency;
    double gain;
};

std::vector<float> synthesize(ClickSound sound, double rate, Voice voice, std::mt19937_64& random) {
    const double duration = sound == ClickSound::click  ? 0.04
                            : sound == ClickSound::wood ? 0.03
                                                        : 0.035;
    const auto n = static_cast<std::size_t>(std::max(0.0, std::trunc(duration * rate)));
    std::vector<float> out(n);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    const double rampLength = std::trunc(0.003 * rate);
    for (std::size_t k = 0; k < n; ++k) {
        const double t = static_cast<double>(k) / rate;
        const double tone = std::sin(2 * std::numbers::pi * voice.frequency * t);
        double x = 0;
        switch (sound) {
            case ClickSound::click:
                // At the end of the 0.04 s the envelope is exp(-5), below 1 %, so the sound stops
                // without an audible step.
                x = tone * std::exp(-t / 0.008);
                break;
            case ClickSound::wood:
                // The noise fades three times as fast as the tone, so it colours mainly the
                // attack.
                x = 0.7 * tone * std::exp(-t / 0.006) + 0.3 * noise(random) * std::exp(-t / 0.002);
                break;
            case ClickSound::beep: {
                const double kd = static_cast<double>(k);
                // Rises and falls linearly over rampLength frames, 144 at 48000 Hz, where frame 72
                // gets 0.5. The beep has no decay, so without the ramps it would start and stop
                // abruptly.
                const double ramp =
                    std::min({kd / rampLength, (static_cast<double>(n) - kd) / rampLength, 1.0});
                x = 0.6 * tone * ramp;
                break;
            }
        }
        out[k] = static_cast<float>(voice.gain * x);
    }
    return out;
}

}  // namespace

ClickSounds ClickSounds::make(ClickSound sound, double sampleRate) {
    std::random_device device;
    // Two draws fill the 64-bit seed; the cast comes first because the shift needs the wider type.
    std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) | device());
    return make(sound, sampleRate, random);
}

ClickSounds ClickSounds::make(ClickSound sound, double sampleRate, std::mt19937_64& random) {
    const double factor = sound == ClickSound::click ? 1.0 : sound == ClickSound::wood ? 0.55 : 0.6;
    ClickSounds s;
    s.accent = synthesize(sound, sampleRate, {2000 * factor, 1.0}, random);
    s.beat = synthesize(sound, sampleRate, {1500 * factor, 0.75}, random);
    s.subdivision = synthesize(sound, sampleRate, {1200 * factor, 0.4}, random);
    return s;
}

std::span<const float> ClickSounds::forKind(ClickPattern::Kind kind) const {
    switch (kind) {
        case ClickPattern::Kind::accent:
            return accent;
        case ClickPattern::Kind::beat:
            return beat;
        case ClickPattern::Kind::subdivision:
            return subdivision;
        case ClickPattern::Kind::silent:
            break;
    }
    // An empty span makes the callers' length checks leave the tick silent.
    return {};
}

}  // namespace cadrillo
