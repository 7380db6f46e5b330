// Horizontal spacing, line breaking and the stacking of systems.

#include <gtest/gtest.h>

#include "core/score/ScoreLayout.h"
#include "core/score/tests/EngravingFixtures.h"

namespace cadrillo {
namespace {

using namespace testsupport;
using NV = NoteValue;

// Looser than in the other layout tests, because the expected offsets and widths here are written
// out to four decimals, such as 6.4507.
constexpr double eps = 1e-4;

// The x of each column of a measure within it, from its anchors.
std::vector<double> columnOffsets(const ScorePage& page, std::int64_t measure) {
    // Offsets are taken from the measure's own x0, so they don't depend on the header or the
    // system. The filter below assumes a measure of four quarters: an anchor at quarter 4 already
    // belongs to the next barline or measure and must not count as a column.
    const auto& frame = page.measures[static_cast<std::size_t>(measure)];
    std::vector<double> out;
    for (const auto& a : page.anchors) {
        const double q = a.quarter.value() - frame.startQuarter.value();
        if (a.system == frame.system && q >= 0 && q < 4 - 1e-9 && a.x >= frame.x0 - 1e-9 &&
            a.x <= frame.x1 + 1e-9)
            out.push_back(a.x - frame.x0 - 0.59);
    }
    return out;
}

// The default width leaves 89 spaces for music after margins and header, so one test measure stays
// far below 70% of it and is not stretched.
ScorePage layOutOne(const ScoreReading& r, double width = 100) {
    ScoreLayout::Input in;
    in.width = width;
    return ScoreLayout::layOut(r, in);
}

TEST(ScoreLayoutSpacing, ColumnsAndNaturalWidths) {
    struct Case {
        const char* what;
        MeasureSpec measure;
        std::vector<double> offsets;
        // Natural width from barline to barline. For four quarters the last column at 17.3521 is
        // followed by its own step of 5.4507 and a closing 0.5, which gives 23.3028.
        double width;
    };
    const std::vector<Case> cases{
        {"four quarters",
         {{0, NV::quarter, {71}},
          {48, NV::quarter, {71}},
          {96, NV::quarter, {71}},
          {144, NV::quarter, {71}}},
         {1, 6.4507, 11.9014, 17.3521},
         23.3028},
        // Two accidentals on beat 3 shift it and every later column by 1.2, once.
        {"accidental on beat 3",
         {{0, NV::quarter, {71}},
          {48, NV::quarter, {71}},
          {96, NV::quarter, {66, 73}},
          {144, NV::quarter, {74}}},
         {1, 6.4507, 13.1014, 18.5521},
         24.5028},
        {"whole note", {{0, NV::whole, {71}}}, {1}, 9.4224},
        {"sixteenth then dotted",
         {{0, NV::sixteenth, {71}}, {12, NV::half, {71}, false, 1}},
         {1, 4.6},
         12.9},
        {"only a measure rest", {}, {}, 8},
    };
    for (const auto& c : cases) {
        auto reading = readingOf({{c.measure}});
        // An empty spec stands for a measure that holds just a whole-measure rest. It has no
        // offsets to compare, so its width alone is checked.
        if (c.measure.empty()) reading.staves[0][0].events.push_back(wholeMeasureRest());
        const ScorePage page = layOutOne(reading);
        ASSERT_EQ(page.measures.size(), 1u) << c.what;
        // One short system keeps its natural width.
        EXPECT_NEAR(page.measures[0].x1 - page.measures[0].x0, c.width, eps) << c.what;
        const auto offsets = columnOffsets(page, 0);
        if (c.offsets.empty()) continue;
        // Must stop the test on a mismatch, since the loop indexes both vectors by the same i.
        ASSERT_EQ(offsets.size(), c.offsets.size()) << c.what;
        for (std::size_t i = 0; i < offsets.size(); ++i)
            EXPECT_NEAR(offsets[i], c.offsets[i], eps) << c.what << " column " << i;
    }
}

TEST(ScoreLayoutSpacing, TextsWidenColumns) {
    // "wonderful" is 9 x 1.9 x 0.55 = 9.405 wide, "ly" 2.09 (+1 for its hyphen).
    auto reading = readingOf(
        {{{{0, NV::eighth, {71}}, {24, NV::eighth, {71}}, {48, NV::half, {71}, false, 1}}}});
    ScoreLayout::Input in;
    in.texts.lyrics = {{ScoreTicks(0), 0, 1, "wonderful", LyricSyllabic::single}};
    auto offsets = columnOffsets(ScoreLayout::layOut(reading, in), 0);
    ASSERT_EQ(offsets.size(), 3u);
    // A lyric is centred on its note, so half of it reaches right: 4.7025 + 0.8 = 5.5025, more
    // than the 4.4189 an eighth takes by itself.
    EXPECT_NEAR(offsets[1] - offsets[0], 0.5 * 9.405 + 0.8, eps);

    in.texts.lyrics.push_back({ScoreTicks(24), 0, 1, "ly", LyricSyllabic::hyphen});
    offsets = columnOffsets(ScoreLayout::layOut(reading, in), 0);
    // Now both halves that face each other count: 4.7025 + 1.545 + 0.8 = 7.0475.
    EXPECT_NEAR(offsets[1] - offsets[0], 0.5 * 9.405 + 0.5 * 3.09 + 0.8, eps);

    // Chord symbols on both columns: the first needs its width + 0.8 ("Cmaj7" 6.3).
    in.texts.lyrics.clear();
    in.texts.chords = {{ScoreTicks(0), "Cmaj7"}, {ScoreTicks(24), "G"}};
    offsets = columnOffsets(ScoreLayout::layOut(reading, in), 0);
    EXPECT_NEAR(offsets[1] - offsets[0], 5 * 2.1 * 0.6 + 0.8, eps);
    // A chord symbol followed by a column without one may overhang it.
    in.texts.chords = {{ScoreTicks(0), "Cmaj7"}};
    offsets = columnOffsets(ScoreLayout::layOut(reading, in), 0);
    // Back to the eighth's own spacing, with no trace of the symbol's 6.3.
    EXPECT_NEAR(offsets[1] - offsets[0], 4.4189, eps);
}

TEST(ScoreLayoutSpacing, LastSystemKeepsItsWidthBelowSeventyPercent) {
    // Two empty measures of natural width 8; available width = width - 4 - header 7.
    ScoreReading reading;
    reading.staves = {restMeasures(2)};
    struct Case {
        double width;
        double measureWidth;
    };
    // At 34 the available width is 23 and the two measures fill 16, just under 70% (16.1), so they
    // stay at 8. At 33.8 it is 22.8, where 70% is 15.96, so 16 is enough to stretch both to 11.4.
    for (const Case& c : {Case{34, 8}, Case{33.8, 22.8 / 2}}) {
        const ScorePage page = layOutOne(reading, c.width);
        ASSERT_EQ(page.systems.size(), 1u);
        EXPECT_NEAR(page.measures[0].x1 - page.measures[0].x0, c.measureWidth, eps) << c.width;
    }
}

TEST(ScoreLayoutSpacing, LineBreakingFillsEverySystemButAShortLastOne) {
    ScoreReading reading;
    reading.staves = {restMeasures(9)};
    // First system: available 50 - 4 - 7 = 39 holds four measures of 8; later systems
    // (no time signature: header 4.4) 41.6 hold five.
    const ScorePage page = layOutOne(reading, 50);
    // Must hold before the count below, which uses the system number as an index into two slots.
    ASSERT_EQ(page.systems.size(), 2u);
    std::vector<int> perSystem(2);
    for (const auto& m : page.measures)
        ++perSystem[static_cast<std::size_t>(m.system)];
    EXPECT_EQ(perSystem, (std::vector<int>{4, 5}));
    // Left margin 2 plus header 7. The right edge is 50 - 2 = 48, so the four measures are
    // stretched from 8 to 9.75 each.
    EXPECT_NEAR(page.measures[0].x0, 9, eps);
    EXPECT_NEAR(page.measures[3].x1, 48, eps);
    // Margin 2 plus the shorter header of 4.4.
    EXPECT_NEAR(page.measures[4].x0, 6.4, eps);
    EXPECT_NEAR(page.measures[8].x1, 48, eps);  // 40 of 41.6 is more than 70%

    // A measure wider than the page still gets a system of its own, squeezed to fit.
    const ScorePage narrow = layOutOne(reading, 15);
    EXPECT_EQ(narrow.systems.size(), 9u);
    // Measure 1 sits on the second system, hence header 4.4 and not 7: 6.6 spaces for a natural
    // width of 8.
    EXPECT_NEAR(narrow.measures[1].x1 - narrow.measures[1].x0, 15 - 4 - 4.4, eps);
}

TEST(ScoreLayoutSpacing, NoMeasuresNoSystems) {
    ScoreLayout::Input in;
    ScorePage page = ScoreLayout::layOut(ScoreReading{}, in);
    EXPECT_TRUE(page.systems.empty());
    EXPECT_DOUBLE_EQ(page.height, 2.5);
    in.title = "";
    page = ScoreLayout::layOut(ScoreReading{}, in);
    // Setting a title adds 5 to the height, even with no measures to engrave.
    EXPECT_DOUBLE_EQ(page.height, 7.5);
    EXPECT_EQ(page.title, "");
    EXPECT_DOUBLE_EQ(page.titleY, 5);
}

}  // namespace
}  // namespace cadrillo

namespace cadrillo {
namespace {

using namespace testsupport;

TEST(ScoreLayoutSpacing, MetersThatDivideBadlyStillLayOut) {
    ScoreMarks marks;
    marks.hairpins = {{ScoreTicks(0), ScoreTicks(96), 0, HairpinKind::cresc}};
    marks.dynamics = {{ScoreTicks(0), 0, Dynamic::p}};
    ScoreTexts texts;
    texts.lyrics = {{ScoreTicks(0), 0, 1, "la", LyricSyllabic::single}};
    struct Meter {
        std::int64_t beats, unit;
    };
    // With 192 ticks to a whole note, a bar length of beats * 192 / unit would divide by zero for
    // the first two, round down to 0 ticks for 1/1000 and be negative for -3/4.
    for (const Meter m : {Meter{0, 0}, Meter{4, 0}, Meter{1, 1000}, Meter{-3, 4}}) {
        ScoreLayout::Input in;
        in.beats = m.beats;
        in.unit = m.unit;
        in.marks = marks;
        in.texts = texts;
        in.multiRests = true;
        const auto reading =
            readingOf({{{{0, NoteValue::eighth, {71}}, {24, NoteValue::eighth, {72}}}, {}}});
        const ScorePage page = ScoreLayout::layOut(reading, in);
        // The measures come from the reading and not from the meter, so both must be on the page,
        // the empty second one included although multiRests is on.
        EXPECT_EQ(page.measures.size(), 2u) << m.beats << "/" << m.unit;
    }
}

}  // namespace
}  // namespace cadrillo
