#include "core/analysis/TakeMixPlan.h"

#include <algorithm>

#include "core/model/FileNaming.h"

namespace cadrillo {

TakeMixPlan TakeMixPlan::make(const Take& take, std::span<const Take> takes, bool withLayers) {
    TakeMixPlan plan;
    // A stored name that could leave the takes folder is treated as a missing file.
    auto add = [&plan](const Take& t, Seconds start, double gain) {
        if (FileNaming::isPlainComponent(t.file)) plan.sources.push_back({t.file, start, gain});
    };
    // Without its own file nothing plays: a layer must never play in the take's place.
    if (!FileNaming::isPlainComponent(take.file)) return plan;
    add(take, take.latencyOffset, 1.0);
    if (!withLayers) return plan;
    for (const auto& layer : take.layers) {
        const auto found = std::find_if(takes.begin(), takes.end(),
                                        [&](const Take& t) { return t.id == layer.takeId; });
        if (found == takes.end()) continue;
        const Seconds shift = found->downbeatOffset && take.downbeatOffset
                                  ? *found->downbeatOffset - *take.downbeatOffset
                                  : Seconds(0);
        add(*found, found->latencyOffset + shift, layer.gain);
    }
    return plan;
}

}  // namespace cadrillo
