/*
 * Builds the rhythm that the brush repeats, from one hit or from existing notes. Pitch is dropped;
 * offset, length and velocity remain. The constructor makes the span finite and at least one tick,
 * whichever way the pattern was built.
 */
#include "core/editing/BrushPattern.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <numeric>

#include "core/editing/EditingMath.h"

namespace cadrillo {

namespace {

constexpr QuarterNotes stepWithoutGrid{0.25};

}  // namespace

BrushPattern::BrushPattern(std::vector<Hit> hits, QuarterNotes span)
    : hits(std::move(hits)), span(std::max(editing::finiteOrZero(span), editing::oneTick)) {}

BrushPattern BrushPattern::single(QuarterNotes length, std::uint8_t velocity) {
    return BrushPattern({Hit{QuarterNotes(0), length, velocity}}, length);
}

BrushPattern BrushPattern::fromNotes(const std::vector<PartNote>& notes, QuarterNotes gridStep) {
    const QuarterNotes grid = editing::finiteOrZero(gridStep);
    QuarterNotes first{0};
    // With no notes the range is one grid step, giving an empty pattern of that span.
    QuarterNotes last = grid;
    if (!notes.empty()) {
        first = notes.front().start;
        last = notes.front().start + notes.front().length;
        for (const auto& n : notes) {
            first = std::min(first, n.start);
            last = std::max(last, n.start + n.length);
        }
    }
    std::vector<std::size_t> order(notes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorts indexes and leaves the caller's notes untouched; notes starting together keep their
    // order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::weak_order(notes[a].start.value(), notes[b].start.value()) < 0;
    });
    std::vector<Hit> hits;
    hits.reserve(notes.size());
    for (auto i : order)
        hits.push_back(Hit{notes[i].start - first, notes[i].length, notes[i].velocity});

    const QuarterNotes step = grid > QuarterNotes(0) ? grid : stepWithoutGrid;
    // Notes covering 1.1 quarters on a 0.25 grid make 4.4 steps, so 5, a span of 1.25. Subtracting
    // the tolerance stops rounding error from adding a step.
    const double count = std::ceil((last - first) / step - editing::tolerance);
    return BrushPattern(std::move(hits), step * std::max(1.0, count));
}

}  // namespace cadrillo
