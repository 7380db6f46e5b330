/*
 * Answers the views' questions about a finished page without changing it. hitTest() and
 * measureQuarter() go from a point to notes, a staff place or a time; position() and caret() go
 * from a time to a place, and caret() builds on position(). The searches are linear and mostly
 * take the first match, so the order of the page's vectors decides between overlapping candidates.
 */
#include "core/score/ScorePage.h"

#include <algorithm>
#include <cmath>

namespace cadrillo {

double thickness(ScoreLine::Kind kind) {
    using K = ScoreLine::Kind;
    switch (kind) {
        case K::staff:
            return 0.13;
        case K::barline:
        case K::ledger:
            return 0.16;
        case K::finalBarline:
        case K::bracket:
            return 0.5;
        case K::stem:
        case K::box:
            return 0.12;
        case K::extender:
            return 0.1;
        case K::multiRest:
            return 1.0;
    }
    return 0.16;
}

std::optional<ScoreTarget> ScorePage::hitTest(double x, double y) const {
    // Heads are tried before systems, so a note on ledger lines outside its system's frame can
    // still be hit. Where boxes overlap, the first head in the vector wins.
    for (const ScoreHead& head : heads) {
        if (x >= head.x - 0.2 && x <= head.x + 1.5 && std::fabs(y - head.y) <= 0.55)
            return ScoreTarget{ScoreTarget::Note{head.sources}};
    }
    const auto system =
        std::find_if(systems.begin(), systems.end(),
                     [&](const ScoreSystemFrame& s) { return s.top <= y && y <= s.bottom; });
    if (system == systems.end() || system->staffMiddles.empty()) return std::nullopt;
    const auto systemIndex = static_cast<std::int64_t>(system - systems.begin());

    // The strict comparison keeps the lower index on a tie. A hidden staff repeats the middle of
    // the visible one above it, so the click goes to the visible staff.
    std::size_t staff = 0;
    for (std::size_t s = 1; s < system->staffMiddles.size(); ++s) {
        if (std::fabs(system->staffMiddles[s] - y) < std::fabs(system->staffMiddles[staff] - y))
            staff = s;
    }
    const double middle = system->staffMiddles[staff];
    // One position is half a staff space and y grows downward: with the middle line at 10, a click
    // at 8.9 gives 2.2 and rounds to position 2.
    const auto position = static_cast<std::int64_t>(std::round((middle - y) * 2));
    const auto staffIndex = static_cast<std::int64_t>(staff);

    struct Spot {
        double x;
        ScoreTicks tick;
    };
    std::vector<Spot> spots;
    for (const ScoreHead& head : heads)
        if (head.system == systemIndex && head.staff == staffIndex)
            spots.push_back({head.x, head.tick});
    for (const ScoreRestHit& rest : rests)
        if (rest.system == systemIndex && rest.staff == staffIndex)
            spots.push_back({rest.x, rest.tick});

    ScoreTicks tick{0};
    if (!spots.empty()) {
        const Spot* before = nullptr;
        // The spots are not sorted by x, because rests follow the heads, so this looks for the
        // rightmost one starting at most 0.8 to the right of the click. A click left of them all
        // takes the leftmost.
        for (const Spot& spot : spots)
            if (spot.x <= x + 0.8 && (!before || spot.x > before->x)) before = &spot;
        if (!before) {
            before = &spots.front();
            for (const Spot& spot : spots)
                if (spot.x < before->x) before = &spot;
        }
        tick = before->tick;
    } else {
        // A staff without heads or rests on this system falls back to the start of the system's
        // first measure.
        const auto frame =
            std::find_if(measures.begin(), measures.end(),
                         [&](const ScoreMeasureFrame& m) { return m.system == systemIndex; });
        if (frame != measures.end())
            tick = ScoreTicks(
                static_cast<std::int64_t>(frame->startQuarter.value() * scoreTicksPerQuarter));
    }
    return ScoreTarget{ScoreTarget::Staff{staffIndex, tick, position}};
}

std::optional<ScorePlace> ScorePage::position(QuarterNotes quarter) const {
    const double q = quarter.value();
    std::size_t found = anchors.size();
    // Searching backward finds the last anchor at or before the quarter; the small tolerance
    // absorbs rounding in the floating-point time.
    for (std::size_t i = anchors.size(); i-- > 0;) {
        if (anchors[i].quarter.value() <= q + 1e-9) {
            found = i;
            break;
        }
    }
    if (found == anchors.size()) return std::nullopt;
    const ScoreAnchor& a = anchors[found];
    double x = a.x;
    if (found + 1 < anchors.size() && anchors[found + 1].system == a.system &&
        anchors[found + 1].quarter > a.quarter) {
        // Interpolates within one system only: between quarter 4 at x 10 and quarter 5 at x 14,
        // quarter 4.5 lies at 12. If the next anchor is on another system, x stays at this anchor
        // until that one is reached.
        const ScoreAnchor& next = anchors[found + 1];
        const double along =
            std::min(1.0, (q - a.quarter.value()) / (next.quarter.value() - a.quarter.value()));
        x = a.x + along * (next.x - a.x);
    } else if (found + 1 == anchors.size() && q > a.quarter.value() + 1e-9) {
        return std::nullopt;
    }
    if (a.system < 0 || a.system >= static_cast<std::int64_t>(systems.size())) return std::nullopt;
    const ScoreSystemFrame& system = systems[static_cast<std::size_t>(a.system)];
    return ScorePlace{a.system, x, system.top, system.bottom};
}

std::optional<ScorePlace> ScorePage::caret(std::int64_t staff, ScoreTicks tick) const {
    std::optional<ScorePlace> at = position(toQuarterNotes(tick));
    if (!at) {
        if (anchors.empty()) return std::nullopt;
        // Without a position, as past the end, the caret stands at the last anchor. The zero top
        // and bottom are placeholders, since the result below takes its height from the staff's
        // middle line.
        at = ScorePlace{anchors.back().system, anchors.back().x, 0, 0};
    }
    if (at->system < 0 || at->system >= static_cast<std::int64_t>(systems.size()))
        return std::nullopt;
    const auto& middles = systems[static_cast<std::size_t>(at->system)].staffMiddles;
    if (staff < 0 || staff >= static_cast<std::int64_t>(middles.size())) return std::nullopt;
    const double m = middles[static_cast<std::size_t>(staff)];
    return ScorePlace{at->system, at->x - 2.2, m - 3, m + 3};
}

std::optional<QuarterNotes> ScorePage::measureQuarter(double x, double y) const {
    // Both edges are inclusive, so a point on a barline shared by two frames belongs to the one
    // listed first.
    for (const ScoreMeasureFrame& m : measures)
        if (m.x0 <= x && x <= m.x1 && m.top <= y && y <= m.bottom) return m.startQuarter;
    return std::nullopt;
}

}  // namespace cadrillo
