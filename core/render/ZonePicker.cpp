/*
 * Filters the zones by key and velocity, returns the ungrouped ones in their order, then adds one
 * zone per group name, in the order the names first matched, with the turns remembered across
 * calls.
 */
#include "core/render/ZonePicker.h"

#include <algorithm>
#include <utility>

namespace cadrillo {

std::vector<SoundZone> ZonePicker::pick(const SoundMeta& meta, std::uint8_t key,
                                        std::uint8_t velocity) {
    std::vector<SoundZone> result;
    std::vector<std::pair<std::string, std::vector<const SoundZone*>>> groups;
    for (const auto& zone : meta.zones) {
        if (key < zone.keyLo || key > zone.keyHi || velocity < zone.velLo || velocity > zone.velHi)
            continue;
        if (!zone.alt) {
            result.push_back(zone);
            continue;
        }
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto& g) { return g.first == *zone.alt; });
        if (it == groups.end())
            groups.push_back({*zone.alt, {&zone}});
        else
            it->second.push_back(&zone);
    }
    for (const auto& [name, zones] : groups) {
        const auto count = static_cast<std::int64_t>(zones.size());
        std::int64_t index = 0;
        if (count >= 2) {
            const auto last = turns_.find(name);
            // An unknown name counts as -1, so index 0 plays first. The count covers only zones
            // matching this note: a remembered 2 with two matches gives (2 + 1) % 2 = 1.
            index = ((last == turns_.end() ? -1 : last->second) + 1) % count;
        }
        turns_[name] = index;
        result.push_back(*zones[static_cast<std::size_t>(index)]);
    }
    return result;
}

}  // namespace cadrillo
