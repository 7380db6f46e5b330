/*
 * Renders two tracks offline while speed, key and volumes change, and counts the heap allocations
 * and frees made during each render call. Both sums must stay 0, because the heap can make an
 * audio thread wait long enough to be heard as a gap.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/player/MusicEngine.h"
#include "core/testing/CountedAllocations.h"
#include "core/testing/TempDir.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioMixerNode.h"
#include "platform/audio/AudioPlayerNode.h"
#include "platform/audio/TimePitchNode.h"
#include "platform/audio/tests/EngineFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;

TEST(MusicEngineAllocations, SpeedKeyVolumeAndGainsChangeInPlayWithoutAllocating) {
    TempDir dir;
    std::vector<float> tone(4 * 48000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(
            0.3 * std::sin(2 * std::numbers::pi * 330 * static_cast<double>(i) / 48000));
    writeFloatWAV(dir / "take.wav", {tone}, 48000);
    writeFloatWAV(dir / "layer.wav", {tone}, 48000);
    const HostTime origin(2'000'000'000ULL);
    // The engine's clock stands still at origin, so the first rendered block begins at the very
    // time play() sees.
    auto engine = MusicEngine::offline([origin] { return origin; });
    engine->load({{dir / "take.wav", Seconds(0), 1}, {dir / "layer.wav", Seconds(0.1), 0.5}});
    engine->play(Seconds(0));

    std::vector<float> l(512), r(512);
    float* const out[2] = {l.data(), r.data()};
    HostTime at = origin;
    long totalAllocations = 0, totalFrees = 0;
    // The neutral pair (1.0, 0) comes first and again in round 4, so rendering also passes into
    // and out of time-pitch processing.
    const float rates[] = {1.0f, 0.8f, 0.5f, 1.5f, 1.0f, 1.2f};
    const int semitones[] = {0, 2, -12, 12, 0, -5};
    for (int round = 0; round < 6; ++round) {
        engine->timePitch().setRate(rates[round]);
        engine->setSemitones(semitones[round]);
        engine->mainMixer().setVolume(0.2f * static_cast<float>(round));
        engine->player(0).setVolume(1.0f - 0.1f * static_cast<float>(round));
        engine->player(1).setVolume(0.3f * static_cast<float>(round));
        // Six rounds of 12 blocks are 36,864 frames, under 0.8 seconds, so the 4 second tone can't
        // run out even at rate 1.5.
        for (int cycle = 0; cycle < 12; ++cycle) {
            // Reset after the setters, so that only what rendering does is counted.
            allocations = frees = 0;
            renderPath([&] { engine->engine().renderOffline(SampleFrames(512), at, out); });
            totalAllocations += allocations;
            totalFrees += frees;
            at = HostTime(at.value() + 512 * 1'000'000'000ULL / 48000);
        }
    }
    EXPECT_EQ(totalAllocations, 0);
    EXPECT_EQ(totalFrees, 0);
    // Silence would pass the checks above without proving much; the last round has the main mixer
    // at full volume.
    EXPECT_GT(std::fabs(l[100]) + std::fabs(r[100]), 0.0f) << "the take sounds";
}

}  // namespace
}  // namespace cadrillo
