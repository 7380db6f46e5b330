#pragma once

// The sampler of one instrument or drummer lane, with the drum punch of a drummer lane.
// Made off the render thread with the lane's sound and shared by every program built while
// the lane keeps that sound, so the object itself tells whether a lane kept its sampler.
// Only the render thread plays it.

#include <memory>
#include <optional>

#include "core/render/DrumPunch.h"
#include "core/render/SampleBank.h"
#include "core/render/SoundSampler.h"

namespace cadrillo {

struct LaneSampler {
    SoundSampler sampler;
    std::optional<DrumPunchState> punch;

    LaneSampler(std::shared_ptr<const SampleBank> bank, double outputRate, bool drummer)
        : sampler(std::move(bank), outputRate) {
        if (drummer) punch.emplace();
    }

    // Render thread: every held voice fades from now, and waiting punch changes go.
    void releaseAll() {
        sampler.fadeAll();
        if (punch) punch->forgetChanges();
    }
};

}  // namespace cadrillo
