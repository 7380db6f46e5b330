#include <gtest/gtest.h>

#include "core/follow/ChordStrip.h"

namespace cadrillo {
namespace {

using Placed = ChordStrip::Placed;

std::vector<ChordSpan> spansAt(std::initializer_list<std::pair<double, double>> times) {
    std::vector<ChordSpan> out;
    for (auto [start, end] : times)
        out.push_back({Seconds(start), Seconds(end), "C", std::nullopt, false});
    return out;
}

// The synced lyrics' strip: now at 0, cards 78 points apart, 90 points a second.
const ChordStrip strip{0, 78, 90, 400};

TEST(ChordStrip, PlacesCurrentComingAndPastCards) {
    const auto spans = spansAt({{0, 2}, {2, 4}, {4, 6}, {6, 8}, {8, 10}, {10, 12}});
    const ChordStrip wide{100, 78, 90, 500};
    const auto cards = wide.placed(spans, Seconds(5));
    ASSERT_EQ(cards.size(), 5u);
    EXPECT_EQ(cards[0], (Placed{2, 100, true, 1.0}));
    EXPECT_EQ(cards[1], (Placed{3, 190, false, 0.6}));
    EXPECT_EQ(cards[2].index, 4u);
    EXPECT_DOUBLE_EQ(cards[2].x, 370);
    EXPECT_DOUBLE_EQ(cards[2].opacity, 0.6 * ((500.0 - 370) / 78 - 1));  // fading at the right
    EXPECT_EQ(cards[3], (Placed{1, 22, false, 0.3}));
    EXPECT_EQ(cards[4].index, 0u);
    EXPECT_DOUBLE_EQ(cards[4].x, -56);
    EXPECT_DOUBLE_EQ(cards[4].opacity, 0.3 * (78.0 - 56) / 78);  // fading at the left
    // With now at the left edge the past cards are already gone.
    EXPECT_EQ(strip.placed(spans, Seconds(5)).size(), 3u);
}

TEST(ChordStrip, EdgeCases) {
    EXPECT_TRUE(strip.placed({}, Seconds(1)).empty());
    const auto spans = spansAt({{2, 3}, {5, 6}});
    // Before the first span: no current card, no past cards.
    auto cards = strip.placed(spans, Seconds(1));
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].index, 0u);
    EXPECT_DOUBLE_EQ(cards[0].x, 90);
    EXPECT_FALSE(cards[0].isNow);
    // In a gap: coming cards from the next span on.
    cards = strip.placed(spans, Seconds(4));
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].index, 1u);
    EXPECT_DOUBLE_EQ(cards[0].x, 90);
    // After the last end: nothing.
    EXPECT_TRUE(strip.placed(spans, Seconds(6)).empty());
    // At a span's end the next one is current; overlapping spans give the later one.
    cards = strip.placed(spansAt({{0, 1}, {1, 2}}), Seconds(1));
    EXPECT_EQ(cards[0], (Placed{1, 0, true, 1.0}));
    cards = strip.placed(spansAt({{0, 3}, {1, 2}}), Seconds(1.5));
    EXPECT_EQ(cards[0].index, 1u);
}

TEST(ChordStrip, KeepsCardsAStepApart) {
    // Two spans 0.1 s apart are a step apart, not 9 points.
    auto cards = strip.placed(spansAt({{1, 1.1}, {1.1, 3}}), Seconds(0));
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_DOUBLE_EQ(cards[0].x, 90);
    EXPECT_DOUBLE_EQ(cards[1].x, 168);
    // A current card whose next chord is near slides left to make room.
    cards = strip.placed(spansAt({{0, 1}, {1, 2}}), Seconds(0.5));
    EXPECT_DOUBLE_EQ(cards[0].x, 90 * 0.5 - 78);
    EXPECT_DOUBLE_EQ(cards[1].x, 90 * 0.5);
    // A coming card one step from the right edge is placed with opacity 0; at the edge it
    // is not placed.
    const ChordStrip narrow{0, 78, 90, 258};
    cards = narrow.placed(spansAt({{1, 2}, {2, 3}}), Seconds(0));
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_DOUBLE_EQ(cards[1].x, 180);
    EXPECT_EQ(cards[1].opacity, 0.0);
    const ChordStrip exact{0, 78, 90, 180};
    EXPECT_EQ(exact.placed(spansAt({{1, 2}, {2, 3}}), Seconds(0)).size(), 1u);
}

}  // namespace
}  // namespace cadrillo
