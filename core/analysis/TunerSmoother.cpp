/*
 * Keeps a short history of loud enough readings and shows their median by frequency, so that one
 * stray value among five is not displayed.
 */
#include "core/analysis/TunerSmoother.h"

#include <algorithm>

namespace cadrillo {

std::optional<TunerReading> TunerSmoother::add(std::optional<TunerReading> reading, float level) {
    // A reading that is too quiet counts as a miss, just like none at all.
    if (reading && level >= levelGate) {
        misses = 0;
        recent.push_back(*reading);
        if (recent.size() > kept) recent.erase(recent.begin(), recent.end() - kept);
        auto sorted = recent;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.frequency < b.frequency; });
        // An even count takes the upper middle reading, index 1 of 2.
        shown = sorted[sorted.size() / 2];
        return shown;
    }
    if (++misses > missesBeforeClearing) {
        recent.clear();
        shown.reset();
        return std::nullopt;
    }
    return shown;
}

}  // namespace cadrillo
