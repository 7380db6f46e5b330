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
    // Field by field: GCC 12 at -O1 takes the constructor's moved-from default optional for
    // one used uninitialized.
    SoundZone held;
    held.keyHi = highestKey;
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
