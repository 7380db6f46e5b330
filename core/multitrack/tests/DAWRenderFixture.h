/*
 * Builds the inputs for the render state and drives it by hand. The event helpers and
 * RenderRig::program make up a program, cycle renders one buffer of it into left and right, and
 * peak measures what came out. The buffers and the host time carry over from one cycle to the
 * next, so peak describes the latest cycle only.
 */
#pragma once

// A multitrack render state at 48 kHz with programs made from a few lanes, pulled cycle
// by cycle as the engine's nodes pull it: the clock first, then the click and the lanes.

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

#include "core/multitrack/DAWProgram.h"
#include "core/multitrack/DAWRenderState.h"
#include "core/testing/LoopedBank.h"

namespace cadrillo::testsupport {

inline std::shared_ptr<const SampleBank> sineBank() {
    // One period is 48 samples, 1000 Hz at 48 kHz. The 480 samples hold ten whole periods, so a
    // loop over all of them joins without a jump.
    std::vector<float> sample(480);
    for (std::size_t i = 0; i < sample.size(); ++i)
        sample[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * i / 48.0));
    return loopedBank(std::move(sample));
}

inline DAWNoteEvent noteAt(UUID lane, double at, double length = 0.5,
                           std::optional<std::int64_t> intensity = std::nullopt) {
    DAWNoteEvent e;
    e.lane = lane;
    e.at = QuarterNotes(at);
    e.length = QuarterNotes(length);
    e.intensity = intensity;
    return e;
}

inline DAWAudioEvent audioAt(UUID lane, UUID take, double at, double length, double fileStart = 0) {
    DAWAudioEvent e;
    e.lane = lane;
    e.take = take;
    e.at = QuarterNotes(at);
    e.length = QuarterNotes(length);
    e.fileStart = Seconds(fileStart);
    return e;
}

struct RenderRig {
    static constexpr double rate = 48000;
    DAWRenderState state{rate};
    std::vector<float> left = std::vector<float>(24000);
    std::vector<float> right = std::vector<float>(24000);
    std::uint64_t host = 1'000'000'000;

    static std::shared_ptr<DAWProgram> program(DAWProgram::Parts parts) {
        // Replaces whatever rate the caller set, so that program and state agree on the frames in
        // a quarter.
        parts.sampleRate = rate;
        return std::make_shared<DAWProgram>(std::move(parts));
    }

    // One cycle: the clock, then the click, then every lane given, summed into left/right.
    void cycle(std::int64_t frames, const std::vector<UUID>& samplerLanes = {},
               const std::vector<UUID>& audioLanes = {}) {
        // frames may be at most 24000, the size of the buffers. Samples past it keep their earlier
        // content.
        std::fill_n(left.begin(), frames, 0.0f);
        std::fill_n(right.begin(), frames, 0.0f);
        state.render(SampleFrames(frames), HostTime(host));
        state.renderClick(left.data(), right.data(), SampleFrames(frames));
        for (const auto& lane : samplerLanes)
            state.renderSamplers(lane, left.data(), right.data(), SampleFrames(frames));
        for (const auto& lane : audioLanes)
            state.renderAudio(lane, left.data(), right.data(), SampleFrames(frames));
        // Moved on after rendering, so host read before a call is the time of that cycle. 1000
        // frames add 20,833,333 ns, the fraction being cut off.
        host += static_cast<std::uint64_t>(frames / rate * 1e9);
    }

    float peak(std::int64_t from, std::int64_t to) const {
        float p = 0;
        for (auto i = from; i < to; ++i)
            p = std::max({p, std::abs(left[static_cast<std::size_t>(i)]),
                          std::abs(right[static_cast<std::size_t>(i)])});
        return p;
    }
};

}  // namespace cadrillo::testsupport
