/*
 * Copies a range of measures into a part of its own for looping, and scales the song's tempo to a
 * practice speed.
 */
#include "core/tabs/TabPractice.h"

#include <algorithm>
#include <cmath>

namespace cadrillo {

TabPart TabPractice::excerpt(const TabPart& part, std::int64_t first, std::int64_t last) {
    TabPart out(part.title, part.tuning(), part.capo(), part.sound(), {}, part.headerExtras);
    out.unreadHeader = part.unreadHeader;
    if (part.measures.empty()) return out;
    const std::int64_t top = static_cast<std::int64_t>(part.measures.size()) - 1;
    // With four measures, -2 to 9 becomes 0 to 3; a first beyond the last leaves the copy without
    // measures.
    const auto a = std::clamp<std::int64_t>(first, 0, top);
    const auto b = std::clamp<std::int64_t>(last, 0, top);
    for (std::int64_t i = a; i <= b; ++i) {
        TabMeasure m = part.measures[static_cast<std::size_t>(i)];
        m.repeatStart = false;
        m.repeatEnd.reset();
        out.measures.push_back(std::move(m));
    }
    return out;
}

MeterBPM TabPractice::tempo(MeterTempo songTempo, double percent) {
    const double t = std::round(songTempo.value() * percent / 100);
    // Written as a negation so that NaN also gives 20. A tempo of 120 at 75 percent gives 90; 30
    // at 50 percent gives 15, raised to 20.
    if (!(t >= 20)) return MeterBPM(20);
    // Capped before the cast, because converting a double beyond the integer's range is undefined.
    if (t > 1e15) return MeterBPM(static_cast<std::int64_t>(1e15));
    return MeterBPM(static_cast<std::int64_t>(t));
}

}  // namespace cadrillo
