/*
 * Checks how a loop choice becomes a range of measures, how an excerpt is cut from a part, and how
 * a percentage turns a tempo into whole beats per minute. The loop and excerpt tests build their
 * parts by repeating one measure, so mostly the count and the section labels matter. Measures
 * count from zero, and both ends of a range belong to it.
 */
#include <gtest/gtest.h>

#include "core/tabs/TabLoop.h"
#include "core/tabs/TabNotes.h"
#include "core/tabs/TabPractice.h"
#include "core/tabs/tests/TabTestSupport.h"

using namespace cadrillo;

namespace {

// Each index in sections must be below count, as it is used unchecked. The index also makes the
// label: {2} names the third measure "S2".
TabPart measures(int count, std::vector<int> sections) {
    TabPart part = tabtest::tab("| 1\n4 1:0\n");
    part.measures.resize(static_cast<std::size_t>(count), part.measures[0]);
    for (int s : sections)
        part.measures[static_cast<std::size_t>(s)].section = "S" + std::to_string(s);
    return part;
}

using Range = std::pair<std::int64_t, std::int64_t>;

}  // namespace

TEST(TabLoop, Ranges) {
    const TabPart labelled = measures(8, {0, 4});
    EXPECT_EQ(TabLoop::sectionRange(labelled, 5), (Range{4, 7}));
    EXPECT_EQ(TabLoop::sectionRange(labelled, 3), (Range{0, 3}));
    EXPECT_EQ(TabLoop::sectionRange(measures(8, {}), 5), (Range{0, 7}));
    const TabPart middle = measures(8, {2});
    // The measures before the first label form a range of their own.
    EXPECT_EQ(TabLoop::sectionRange(middle, 1), (Range{0, 1}));
    EXPECT_EQ(TabLoop::sectionRange(middle, 6), (Range{2, 7}));
    EXPECT_EQ(TabLoop::sectionRange(middle, 40), (Range{2, 7}));

    const TabPart eight = measures(8, {});
    EXPECT_EQ(TabLoop::bar().range(eight, 12), (Range{7, 7}));
    EXPECT_EQ(TabLoop::bar().range(eight, -3), (Range{0, 0}));
    // The end is cut to the last measure, 20 to 7, while on the next line a start of -2 comes back
    // as given.
    EXPECT_EQ(TabLoop::bars(5, 20).range(eight, 0), (Range{5, 7}));
    EXPECT_EQ(TabLoop::bars(-2, 3).range(eight, 0), (Range{-2, 3}));
    EXPECT_EQ(TabLoop::whole().range(eight, 3), (Range{0, 7}));
    EXPECT_EQ(TabLoop::section().range(labelled, 6), (Range{4, 7}));
    EXPECT_EQ(TabLoop::whole().range(TabPart(), 0), (Range{0, 0}));

    EXPECT_EQ(TabLoop::bars(1, 2), TabLoop::bars(1, 2));
    EXPECT_NE(TabLoop::bars(1, 2), TabLoop::bars(1, 3));
    EXPECT_NE(TabLoop::bar(), TabLoop::whole());
    EXPECT_EQ(std::hash<TabLoop>{}(TabLoop::bars(1, 2)), std::hash<TabLoop>{}(TabLoop::bars(1, 2)));
}

TEST(TabPractice, ExcerptPlaysItsMeasuresOnce) {
    TabPart part = measures(5, {2});
    part.measures[3].repeatEnd = 3;
    part.measures[2].repeatStart = true;
    part.measures[2].extraLines = {"keep me"};
    part.headerExtras = {"by me"};
    part.unreadHeader["capo"] = "two";
    const TabPart excerpt = TabPractice::excerpt(part, 2, 3);
    ASSERT_EQ(excerpt.measures.size(), 2u);
    for (const auto& m : excerpt.measures)
        EXPECT_FALSE(m.repeatStart || m.repeatEnd);
    EXPECT_EQ(excerpt.measures[0].section, "S2");
    EXPECT_EQ(excerpt.measures[0].extraLines, std::vector<std::string>{"keep me"});
    EXPECT_EQ(excerpt.headerExtras, part.headerExtras);
    EXPECT_EQ(excerpt.unreadHeader, part.unreadHeader);
    // Two measures of one quarter note each; a repeat left in place would make this longer.
    EXPECT_EQ(TabNotes::length(excerpt), QuarterNotes(2.0));

    EXPECT_EQ(TabPractice::excerpt(part, 3, 99).measures.size(), 2u);
    // A range wholly before the part still gives one measure.
    EXPECT_EQ(TabPractice::excerpt(part, -4, -1).measures.size(), 1u);
    EXPECT_TRUE(TabPractice::excerpt(TabPart(), 0, 3).measures.empty());
}

TEST(TabPractice, Tempo) {
    EXPECT_EQ(TabPractice::tempo(MeterTempo(120), 50), MeterBPM(60));
    // A quarter of 30 is 7.5, which is raised to the lowest tempo, 20.
    EXPECT_EQ(TabPractice::tempo(MeterTempo(30), 25), MeterBPM(20));
    EXPECT_EQ(TabPractice::tempo(MeterTempo(90), 75), MeterBPM(68));  // 67.5 rounds up
    EXPECT_EQ(TabPractice::tempo(MeterTempo(0), 100), MeterBPM(20));
    EXPECT_EQ(std::size(TabPractice::speeds), 8u);
}
