#pragma once

// An instrument of one mono 48 kHz sample looped whole, rooted at key 60 for keys up to
// `highestKey`, with a short release; `more` zones follow it.

#include <memory>
#include <vector>

#include "core/render/SampleBank.h"

namespace cadrillo {

inline std::shared_ptr<const SampleBank> loopedBank(std::vector<float> sample,
                                                    std::uint8_t highestKey = 127,
                                                    std::vector<SoundZone> more = {}) {
    SoundMeta meta;
    const auto frames = static_cast<std::int64_t>(sample.size());
    meta.samples = {{0, frames, 48000}};
    SoundZone held(0, highestKey, 0, 127, 0, 60);
    held.loop = true;
    held.loopStart = 0;
    held.loopEnd = frames;
    held.release = 0.01;
    meta.zones = {held};
    meta.zones.insert(meta.zones.end(), more.begin(), more.end());
    return std::make_shared<SampleBank>(
        meta, std::vector<std::vector<std::vector<float>>>{{std::move(sample)}},
        std::vector<double>{48000});
}

}  // namespace cadrillo
