/*
 * Pins the exact numbers behind drawing a tab. Short tab texts are parsed into measures, passed to
 * the static TabLayout functions and compared with worked-out values. The widths build on one
 * another: beat widths add up to a measure's natural width, rows stretches those to fill a line,
 * and beatCentres spreads the beats over whatever width it is given.
 */
#include <gtest/gtest.h>

#include "core/tabs/TabLayout.h"
#include "core/tabs/tests/TabTestSupport.h"

using namespace cadrillo;
using tabtest::tab;

namespace {

const TabMeasure fourQuarters = tab("| 1\n4 1:0\n4 1:0\n4 1:0\n4 1:0\n").measures[0];

using Groups = std::vector<std::vector<std::size_t>>;

}  // namespace

TEST(TabLayout, Widths) {
    // A dot widens a beat by a quarter and a triplet changes nothing: 4. is 40 * 1.25 = 50, 8t
    // stays 32, 1.t is 62 * 1.25 = 77.5.
    const std::pair<TabDuration, double> beats[] = {
        {TabDuration(1), 62},
        {TabDuration(2), 50},
        {TabDuration(4), 40},
        {TabDuration(8), 32},
        {TabDuration(16), 26},
        {TabDuration(32), 23},
        {TabDuration(64), 22},
        {TabDuration(4, true), 50},
        {TabDuration(8, false, true), 32},
        {TabDuration(1, true, true), 77.5},
    };
    for (const auto& [d, w] : beats)
        EXPECT_EQ(TabLayout::beatWidth(d), w) << d.text();
    // A measure adds 24 of padding to its beats: 4 * 40 + 24 = 184, 8 * 32 + 24 = 280, and 24
    // alone without beats.
    EXPECT_EQ(TabLayout::naturalWidth(fourQuarters), 184);
    EXPECT_EQ(TabLayout::naturalWidth(tab("| 1\n8\n8\n8\n8\n8\n8\n8\n8\n").measures[0]), 280);
    EXPECT_EQ(TabLayout::naturalWidth(TabMeasure{}), 24);
}

TEST(TabLayout, Rows) {
    TabPart three;
    three.measures = {fourQuarters, fourQuarters, fourQuarters};
    // Two measures take 368 of the 400 and a third would need 552, so the row breaks and the spare
    // 32 is split 16 and 16. The last row is not stretched and keeps 184.
    const auto rows = TabLayout::rows(three, 400);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (TabLayout::Row{0, 2, {200, 200}}));
    EXPECT_EQ(rows[1], (TabLayout::Row{2, 3, {184}}));
    EXPECT_EQ(rows[1].measureCount(), 1u);

    TabPart one;
    one.measures = {fourQuarters};
    EXPECT_EQ(TabLayout::rows(one, 100), (std::vector{TabLayout::Row{0, 1, {184}}}));

    // A measure wider than the width gets its own row, which is not shrunk.
    TabPart wide;
    wide.measures = {TabMeasure{}, fourQuarters, TabMeasure{}};
    const auto wideRows = TabLayout::rows(wide, 100);
    ASSERT_EQ(wideRows.size(), 3u);
    EXPECT_EQ(wideRows[0].widths, std::vector<double>{100});
    EXPECT_EQ(wideRows[1].widths, std::vector<double>{184});
    EXPECT_EQ(wideRows[2].widths, std::vector<double>{24});

    EXPECT_TRUE(TabLayout::rows(TabPart(), 400).empty());
}

TEST(TabLayout, BeatCentres) {
    // Half the padding, 12, lies on either side and the beats share the rest: 12 + 40 / 2 = 32, or
    // 12 + 80 / 2 = 52 at width 344.
    EXPECT_EQ(TabLayout::beatCentres(fourQuarters, 184), (std::vector<double>{32, 72, 112, 152}));
    EXPECT_EQ(TabLayout::beatCentres(fourQuarters, 344), (std::vector<double>{52, 132, 212, 292}));
    EXPECT_TRUE(TabLayout::beatCentres(TabMeasure{}, 100).empty());
}

TEST(TabLayout, Fill) {
    const auto three = tab("| 1\n4\n4\n4\n").measures[0];
    const auto five = tab("| 1\n4\n4\n4\n4\n4\n").measures[0];
    EXPECT_EQ(TabLayout::fill(three, {4, 4}), TabFill::under);
    EXPECT_EQ(TabLayout::fill(five, {4, 4}), TabFill::over);
    EXPECT_EQ(TabLayout::fill(fourQuarters, {4, 4}), TabFill::exact);
    EXPECT_EQ(TabLayout::fill(three, {3, 4}), TabFill::exact);
    EXPECT_EQ(TabLayout::fill(three, {6, 8}), TabFill::exact);
    EXPECT_EQ(TabLayout::fill(three, {2, 4}), TabFill::over);
    // A meter of unit 0 is taken as 4/4.
    EXPECT_EQ(TabLayout::fill(fourQuarters, {4, 0}), TabFill::exact);
}

TEST(TabLayout, BeamGroups) {
    struct Case {
        const char* measure;
        TimeSignature meter;
        Groups groups;
    };
    // Beams break at each dotted quarter in 6/8 and at each quarter in 4/4. A rest also breaks
    // them, and a beat left alone still forms a group. Quarters carry no beam, so index 3 is in no
    // group.
    const Case cases[] = {
        {"8 1:0\n8 1:0\n8 1:0\n8 1:0\n8 1:0\n8 1:0\n", {6, 8}, {{0, 1, 2}, {3, 4, 5}}},
        {"8 1:0\n8\n8 1:0\n", {6, 8}, {{0}, {2}}},
        {"8 1:0\n8 1:0\n8 1:0\n8 1:0\n8 1:0\n8 1:0\n8 1:0\n8 1:0\n",
         {4, 4},
         {{0, 1}, {2, 3}, {4, 5}, {6, 7}}},
        {"8 1:0\n8 1:0\n8 1:0\n", {3, 8}, {{0, 1, 2}}},
        {"16 1:0\n16 1:0\n8 1:0\n4 1:0\n32 1:0\n32 1:0\n64 1:0\n", {4, 4}, {{0, 1, 2}, {4, 5, 6}}},
        {"8 1:0\n8 1:0\n", {2, 2}, {{0, 1}}},
        {"8 1:0\n8 1:0\n", {4, 0}, {{0, 1}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TabLayout::beamGroups(tab(std::string("| 1\n") + c.measure).measures[0], c.meter),
                  c.groups)
            << c.measure << c.meter.description();
    EXPECT_EQ(TabLayout::beams(8), 1);
    EXPECT_EQ(TabLayout::beams(64), 4);
    EXPECT_EQ(TabLayout::beams(4), 0);
}

TEST(TabLayout, TripletGroups) {
    // A group may run past one quarter: 4t 8t 4t 8t is 640 + 320 + 640 + 320 = 1920 ticks, three
    // quarter triplets, and stays whole. A plain beat ends a group early.
    const std::pair<const char*, Groups> cases[] = {
        {"8t\n8t\n8t\n", {{0, 1, 2}}},
        {"4t\n8t\n4t\n8t\n", {{0, 1, 2, 3}}},
        {"4t\n8t\n", {{0, 1}}},
        {"4t\n8t\n8t\n", {{0, 1, 2}}},
        {"8t\n8t\n4\n8t\n", {{0, 1}, {3}}},
        {"8t\n8t\n8t\n8t\n8t\n8t\n", {{0, 1, 2}, {3, 4, 5}}},
        {"4.t\n4.t\n4.t\n", {{0, 1, 2}}},
        {"4\n8\n", {}},
    };
    for (const auto& [measure, groups] : cases)
        EXPECT_EQ(TabLayout::tripletGroups(tab(std::string("| 1\n") + measure).measures[0]), groups)
            << measure;
}
