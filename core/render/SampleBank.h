#pragma once

// One instrument's samples and zones, indexed by key; built once and then only read,
// by any number of samplers on any threads.

#include <array>
#include <cstdint>
#include <vector>

#include "core/render/SampleData.h"
#include "core/render/SoundMeta.h"

namespace cadrillo {

class SampleBank {
  public:
    struct Group {
        std::int64_t id = 0;
        std::vector<std::size_t> zones;  // in zone order
    };
    struct PitchZones {
        std::vector<std::size_t> plain;  // zones without a round-robin group, in zone order
        std::vector<Group> groups;       // in the order each group first occurs for the key
    };

    SampleBank(SoundMeta meta, std::vector<std::vector<std::vector<float>>> channels,
               std::vector<double> rates);
    explicit SampleBank(LoadedSound sound)
        : SampleBank(std::move(sound.meta), std::move(sound.data.channels),
                     std::move(sound.data.rates)) {}

    const SoundMeta& meta() const { return meta_; }
    const std::vector<std::vector<std::vector<float>>>& channels() const { return channels_; }
    const std::vector<double>& rates() const { return rates_; }
    const PitchZones& zones(std::uint8_t key) const { return byPitch_[key & 0x7F]; }
    std::size_t groupCount() const { return groupCount_; }

  private:
    SoundMeta meta_;
    std::vector<std::vector<std::vector<float>>> channels_;
    std::vector<double> rates_;
    std::array<PitchZones, 128> byPitch_;
    std::size_t groupCount_ = 0;
};

}  // namespace cadrillo
