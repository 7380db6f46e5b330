/*
 * Builds the per-key zone lists once, so that starting a note looks up its key instead of
 * searching all zones. The lists hold indices into the description's zones, and the numeric group
 * ids made here are shared by all keys, which lets a sampler keep one turn per group.
 */
#include "core/render/SampleBank.h"

#include <algorithm>
#include <map>
#include <string>

namespace cadrillo {

SampleBank::SampleBank(SoundMeta meta, std::vector<std::vector<std::vector<float>>> channels,
                       std::vector<double> rates)
    : meta_(std::move(meta)), channels_(std::move(channels)), rates_(std::move(rates)) {
    std::map<std::string, std::int64_t> groupIds;
    for (std::size_t z = 0; z < meta_.zones.size(); ++z) {
        const auto& zone = meta_.zones[z];
        // A reversed key range covers no key and takes no group id.
        if (zone.keyHi < zone.keyLo) continue;
        std::int64_t group = -1;
        if (zone.alt) {
            // size() is read before the insertion, so new names get 0, 1, 2 and so on; a known
            // name keeps its id.
            group = groupIds.try_emplace(*zone.alt, static_cast<std::int64_t>(groupIds.size()))
                        .first->second;
        }
        // Keys above 127 cannot be played; a zone that starts there covers nothing.
        for (int key = zone.keyLo; key <= std::min<int>(zone.keyHi, 127); ++key) {
            auto& entry = byPitch_[static_cast<std::size_t>(key)];
            if (group < 0) {
                entry.plain.push_back(z);
                continue;
            }
            auto it = std::find_if(entry.groups.begin(), entry.groups.end(),
                                   [&](const Group& g) { return g.id == group; });
            if (it == entry.groups.end())
                entry.groups.push_back({group, {z}});
            else
                it->zones.push_back(z);
        }
    }
    groupCount_ = groupIds.size();
}

}  // namespace cadrillo
