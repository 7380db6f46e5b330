#pragma once

// The zone choice worked out from a description alone, without a bank: the plain zones
// that match a note, then one zone of each round-robin group, taking turns.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/render/SoundMeta.h"

namespace cadrillo {

class ZonePicker {
  public:
    std::vector<SoundZone> pick(const SoundMeta& meta, std::uint8_t key, std::uint8_t velocity);

    // The index last played per group name.
    const std::map<std::string, std::int64_t>& turns() const { return turns_; }

  private:
    std::map<std::string, std::int64_t> turns_;
};

}  // namespace cadrillo
