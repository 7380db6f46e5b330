/*
 * Places the sounding chord first, then chains the coming cards rightward and walks the past ones
 * leftward from it. Each coming card's place depends on the one before, so the spans must be
 * handled in order. Between chords no card is current: the coming ones follow their start times
 * alone and no past ones are placed.
 */
#include "core/follow/ChordStrip.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace cadrillo {

namespace {

constexpr double comingOpacity = 0.6;
constexpr double pastOpacity = 0.3;

// 0 up to the edge, rising over one step to the full opacity.
double fade(double f, double full) {
    if (f <= 0) return 0;
    if (f > 1) return full;
    return full * f;
}

}  // namespace

std::vector<ChordStrip::Placed> ChordStrip::placed(const std::vector<ChordSpan>& spans,
                                                   Seconds time) const {
    std::vector<Placed> cards;
    if (spans.empty()) return cards;

    std::optional<std::size_t> now;
    for (std::size_t g = spans.size(); g-- > 0;)
        if (spans[g].start <= time && time < spans[g].end) {
            now = g;
            break;
        }

    std::size_t firstComing = 0;
    double previousX = -std::numeric_limits<double>::infinity();
    if (now) {
        const std::size_t g = *now;
        double x = nowX;
        if (g + 1 < spans.size())
            x = std::min(nowX, nowX + pointsPerSecond * (spans[g + 1].start - time).value() - step);
        cards.push_back({g, x, true, 1.0});
        firstComing = g + 1;
        previousX = x;
    } else {
        auto next = std::find_if(spans.begin(), spans.end(),
                                 [&](const ChordSpan& s) { return s.start > time; });
        if (next == spans.end()) return cards;
        firstComing = static_cast<std::size_t>(next - spans.begin());
    }

    for (std::size_t i = firstComing; i < spans.size(); ++i) {
        const double x =
            std::max(nowX + pointsPerSecond * (spans[i].start - time).value(), previousX + step);
        if (x >= width) break;
        // A card 117 points inside the right edge gets fade(0.5), so opacity 0.3; nearer than one
        // step it stays at 0.
        cards.push_back({i, x, false, fade((width - x) / step - 1, comingOpacity)});
        previousX = x;
    }

    if (now && *now > 0) {
        double x = cards.front().x;
        for (std::size_t i = *now; i-- > 0;) {
            x -= step;
            if (x <= -step) break;
            cards.push_back({i, x, false, fade((step + x) / step, pastOpacity)});
        }
    }
    return cards;
}

}  // namespace cadrillo
