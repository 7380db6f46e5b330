// Systems stacked down the page, hidden staves of a full score and the staff frame.

#include <gtest/gtest.h>

#include "core/score/ScoreLayout.h"
#include "core/score/tests/EngravingFixtures.h"

namespace cadrillo {
namespace {

using namespace testsupport;
using NV = NoteValue;
using K = ScoreLine::Kind;

constexpr double eps = 1e-9;

MeasureSpec fourQuarters(std::int64_t pitch) {
    return {{0, NV::quarter, {pitch}},
            {48, NV::quarter, {pitch}},
            {96, NV::quarter, {pitch}},
            {144, NV::quarter, {pitch}}};
}
// On the middle line of a treble and of a bass staff.
const MeasureSpec fourBs = fourQuarters(71);
const MeasureSpec fourDs = fourQuarters(50);

TEST(ScoreLayoutSystems, StaffMiddlesFromWhatTheStavesHold) {
    struct Case {
        const char* what;
        std::vector<std::vector<MeasureSpec>> staves;
        ScoreTexts texts;
        std::vector<double> middles;
        double bottom;
    };
    ScoreTexts chord;
    chord.chords = {{ScoreTicks(0), "C"}};
    ScoreTexts lowerText;
    lowerText.staffTexts = {{ScoreTicks(0), 1, "pizz."}};
    const std::vector<Case> cases{
        // Notes between the lines: the middle stands 5 below the system's top (2).
        {"middle line", {{fourBs}}, {}, {7}, 12},
        // E6 (p = 10) needs 5 above the middle: 3.5 more.
        {"high note", {{{{0, NV::whole, {88}}}}}, {}, {10.5}, 15.5},
        {"two plain staves", {{fourBs}, {fourDs}}, {}, {7, 17}, 22},
        // A chord symbol raises the first staff only: 3 + 4.3 - 1.5 above it.
        {"chord symbol", {{fourBs}, {fourDs}}, chord, {11.3, 21.3}, 26.3},
        // A staff text raises only its own staff: 2.5 + 4.3 - 1.5.
        {"staff text below", {{fourBs}, {fourDs}}, lowerText, {7, 17.3}, 22.3},
    };
    for (const auto& c : cases) {
        ScoreLayout::Input in;
        in.clef = c.staves.size() == 2 ? ScoreClef::grand : ScoreClef::treble;
        in.texts = c.texts;
        const ScorePage page = ScoreLayout::layOut(readingOf(c.staves), in);
        ASSERT_EQ(page.systems.size(), 1u) << c.what;
        EXPECT_DOUBLE_EQ(page.systems[0].top, 2) << c.what;
        ASSERT_EQ(page.systems[0].staffMiddles.size(), c.middles.size()) << c.what;
        for (std::size_t s = 0; s < c.middles.size(); ++s)
            EXPECT_NEAR(page.systems[0].staffMiddles[s], c.middles[s], eps)
                << c.what << " staff " << s;
        EXPECT_NEAR(page.systems[0].bottom, c.bottom, eps) << c.what;
        EXPECT_NEAR(page.height, c.bottom + 2, eps) << c.what;
    }
}

TEST(ScoreLayoutSystems, SecondVerseReservesTwoLyricLines) {
    ScoreLayout::Input in;
    in.texts.lyrics = {{ScoreTicks(0), 0, 2, "la", LyricSyllabic::single}};
    const ScorePage page = ScoreLayout::layOut(readingOf({{fourBs}}), in);
    const auto lyrics = textsOf(page, ScoreText::Kind::lyric);
    ASSERT_EQ(lyrics.size(), 1u);
    // The dynamics row 6.1 below the middle, then 2.4 for each earlier verse.
    EXPECT_NEAR(lyrics[0].y, 7 + 6.1 + 2.4, eps);
}

TEST(ScoreLayoutSystems, FullScoreHidesEmptyGroupsAfterTheFirstSystem) {
    // Piano (two staves, group 0) and bass (group 1); one measure a system.
    std::vector<ScoreStaffSetup> setups(3);
    setups[1].clef = StaffClef::f;
    setups[2].clef = StaffClef::f;
    setups[2].group = 1;
    const MeasureSpec empty{{0, NV::whole, {}}};
    const MeasureSpec note{{0, NV::whole, {71}}};
    const MeasureSpec low{{0, NV::whole, {50}}};
    const auto reading = readingOf({{note, note, empty}, {low, empty, empty}, {low, empty, empty}});
    ScoreLayout::Input in;
    in.setups = setups;
    in.hideEmptyStaves = true;
    in.width = 25;
    const ScorePage page = ScoreLayout::layOut(reading, in);
    ASSERT_EQ(page.systems.size(), 3u);
    EXPECT_TRUE(page.systems[0].hiddenStaves.empty());
    // Only the right hand plays: the left hand stays with it, the bass goes and its
    // middle repeats the one above, so the system does not grow.
    EXPECT_EQ(page.systems[1].hiddenStaves, (std::set<std::int64_t>{2}));
    EXPECT_DOUBLE_EQ(page.systems[1].staffMiddles[2], page.systems[1].staffMiddles[1]);
    EXPECT_NEAR(page.systems[1].bottom - page.systems[1].staffMiddles[1], 5, eps);
    // Nothing plays: nothing is hidden.
    EXPECT_TRUE(page.systems[2].hiddenStaves.empty());
    // Hidden staves draw no staff lines: 5 x (3 + 2 + 3).
    EXPECT_EQ(linesOf(page, K::staff).size(), 40u);
    // The bracket of two groups spans the visible staves.
    const auto brackets = linesOf(page, K::bracket);
    ASSERT_EQ(brackets.size(), 3u);
    EXPECT_NEAR(brackets[1].y2, page.systems[1].staffMiddles[1] + 2.5, eps);
}

TEST(ScoreLayoutSystems, BarlinesAndMultiRests) {
    // A note, three empty measures, a note.
    const MeasureSpec note{{0, NV::whole, {71}}};
    ScoreReading reading = readingOf({{note}});
    for (const auto& m : restMeasures(3))
        reading.staves[0].push_back(m);
    reading.staves[0].push_back(readingOf({{note}}).staves[0][0]);
    ScoreLayout::Input in;
    in.multiRests = true;
    in.width = 200;
    const ScorePage page = ScoreLayout::layOut(reading, in);
    ASSERT_EQ(page.measures.size(), 5u);
    // A one-staff system has no joining line; the folded measures have no width.
    EXPECT_NEAR(page.measures[1].x1 - page.measures[1].x0, 12, eps);
    EXPECT_DOUBLE_EQ(page.measures[2].x0, page.measures[2].x1);
    std::vector<double> barlineXs;
    for (const auto& l : linesOf(page, K::barline))
        if (l.y1 == page.systems[0].staffMiddles[0] - 2) barlineXs.push_back(l.x1);
    const double end = page.measures[4].x1;
    EXPECT_EQ(barlineXs,
              (std::vector<double>{page.measures[0].x1, page.measures[3].x1, end - 0.75}));
    const auto final = linesOf(page, K::finalBarline);
    ASSERT_EQ(final.size(), 1u);
    EXPECT_DOUBLE_EQ(final[0].x1, end - 0.25);

    // The rest itself: its bar, two short bars and the number above.
    const double m = page.systems[0].staffMiddles[0];
    const auto bars = linesOf(page, K::multiRest);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_DOUBLE_EQ(bars[0].x1, page.measures[1].x0 + 1.5);
    EXPECT_DOUBLE_EQ(bars[0].x2, page.measures[3].x1 - 1.5);
    const auto three = glyphsOf(page, ScoreSymbol::time0);
    EXPECT_TRUE(three.empty());
    std::size_t digits = 0;
    for (const auto& g : page.glyphs)
        if (g.symbol == ScoreSymbols::timeDigit(3) && g.y == m - 4) ++digits;
    EXPECT_EQ(digits, 1u);
}

TEST(ScoreLayoutSystems, ClefKeyAndTimeSignature) {
    ScoreLayout::Input in;
    in.clef = ScoreClef::grand;
    in.key = KeySignature(-3, false);
    in.beats = 12;
    in.unit = 8;
    const MeasureSpec bar{{0, NV::whole, {71}, false, 1}};
    const ScorePage page = ScoreLayout::layOut(readingOf({{bar}, {bar}}), in);
    const auto& middles = page.systems[0].staffMiddles;
    const auto g = glyphsOf(page, ScoreSymbol::gClef), f = glyphsOf(page, ScoreSymbol::fClef);
    ASSERT_EQ(g.size(), 1u);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_DOUBLE_EQ(g[0].x, 2.6);
    EXPECT_DOUBLE_EQ(g[0].y, middles[0] + 1);
    EXPECT_DOUBLE_EQ(f[0].y, middles[1] - 1);
    // Three flats on each staff: treble positions 0, 3, -1; two lower on the bass staff.
    const auto flats = glyphsOf(page, ScoreSymbol::flat);
    ASSERT_EQ(flats.size(), 6u);
    const double expected[][2] = {{5.6, middles[0]},       {6.6, middles[0] - 1.5},
                                  {7.6, middles[0] + 0.5}, {5.6, middles[1] + 1},
                                  {6.6, middles[1] - 0.5}, {7.6, middles[1] + 1.5}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(flats[i].x, expected[i][0], 1e-9) << i;
        EXPECT_NEAR(flats[i].y, expected[i][1], 1e-9) << i;
    }
    // 12 over 8: "8" stands under the "2"; x_t = 2 + 3.6 + 3.6 + 0.4.
    std::vector<std::pair<std::uint32_t, double>> digits;
    for (const auto& glyph : page.glyphs)
        if (glyph.symbol >= 0xE080 && glyph.symbol <= 0xE089 && glyph.y < middles[0] + 2)
            digits.push_back({glyph.symbol - 0xE080, glyph.x});
    EXPECT_EQ(digits,
              (std::vector<std::pair<std::uint32_t, double>>{{1, 9.6}, {2, 11.6}, {8, 10.6}}));
    // The joining line of two staves.
    const auto barlines = linesOf(page, K::barline);
    ASSERT_FALSE(barlines.empty());
    EXPECT_DOUBLE_EQ(barlines[0].x1, 2);
    EXPECT_DOUBLE_EQ(barlines[0].y1, middles[0] - 2);
    EXPECT_DOUBLE_EQ(barlines[0].y2, middles[1] + 2);
}

TEST(ScoreLayoutSystems, LabelsCentredOnTheirGroup) {
    std::vector<ScoreStaffSetup> setups(3);
    setups[0].name = "Piano";
    setups[0].shortName = "Pno.";
    setups[1].clef = StaffClef::f;
    setups[2].group = 1;
    setups[2].name = "Voice";
    EXPECT_DOUBLE_EQ(ScoreLayout::labelWidth({"Piano", "Voice"}), 5 * 1.8 * 0.55 + 1.5);
    EXPECT_DOUBLE_EQ(ScoreLayout::labelWidth({""}), 0);
    const auto widths = ScoreLayout::labelWidths(setups);
    EXPECT_NEAR(widths.first, 5 * 0.99 + 1.5 + 1, eps);  // + 1 for the bracket of two groups
    EXPECT_NEAR(widths.later, 4 * 0.99 + 1.5 + 1, eps);

    ScorePage page;
    ScoreLayout::drawLabels(setups, true, {10, 20, 30}, {}, page, 8);
    ASSERT_EQ(page.texts.size(), 2u);
    EXPECT_EQ(page.texts[0], (ScoreText{ScoreText::Kind::instrument, "Piano", 2, 15.63, false}));
    EXPECT_DOUBLE_EQ(page.texts[1].y, 30.63);
    EXPECT_EQ(page.lines, (std::vector<ScoreLine>{{K::bracket, 7.2, 7.5, 7.2, 32.5}}));

    // One group draws no bracket; later systems write the short names.
    setups[2].group = 0;
    page = {};
    ScoreLayout::drawLabels(setups, false, {10, 20, 30}, {2}, page, 8);
    EXPECT_TRUE(page.lines.empty());
    ASSERT_EQ(page.texts.size(), 1u);
    EXPECT_EQ(page.texts[0].text, "Pno.");
    EXPECT_DOUBLE_EQ(page.texts[0].y, 15.63);
}

TEST(ScoreLayoutSystems, HiddenStavesByGroup) {
    std::vector<ScoreStaffSetup> setups(3);
    setups[2].group = 1;
    EXPECT_EQ(ScoreLayout::hiddenStaves(setups, {false, true, false}, {false, false, false},
                                        {false, false, false}),
              (std::set<std::int64_t>{2}));
    EXPECT_EQ(ScoreLayout::hiddenStaves(setups, {false, false, false}, {false, false, true},
                                        {false, false, false}),
              (std::set<std::int64_t>{0, 1}));
    EXPECT_EQ(ScoreLayout::hiddenStaves(setups, {false, false, false}, {false, false, false},
                                        {true, false, false}),
              (std::set<std::int64_t>{2}));
    EXPECT_TRUE(ScoreLayout::hiddenStaves(setups, {false, false, false}, {false, false, false},
                                          {false, false, false})
                    .empty());
}

}  // namespace
}  // namespace cadrillo

namespace cadrillo {
namespace {

using namespace testsupport;

TEST(ScoreLayoutMultiRests, RunsOfEmptyMeasures) {
    // Measures 0-2 empty, 3 with a note, 4 empty, 5-16 empty but for a tempo mark in 5.
    std::vector<std::vector<ScoreMeasure>> staves{restMeasures(17)};
    staves[0][3] = readingOf({{{{0, NoteValue::whole, {60}}}}}).staves[0][0];
    ScoreTexts texts;
    ScoreMarks marks;
    auto runs = ScoreLayout::multiRests(staves, 17, ScoreTicks(192), marks, texts);
    EXPECT_EQ(runs.runs, (std::map<std::int64_t, std::int64_t>{{0, 3}, {4, 13}}));
    EXPECT_EQ(runs.folded.size(), 14u);
    EXPECT_TRUE(runs.folded.contains(16));
    EXPECT_FALSE(runs.folded.contains(4));

    // One empty measure between notes does not fold; a tempo mark keeps its measure.
    staves[0][1] = staves[0][3];
    texts.tempos = {{ScoreTicks(5 * 192 + 96), QuarterBPM(100), ""}};
    runs = ScoreLayout::multiRests(staves, 17, ScoreTicks(192), marks, texts);
    EXPECT_EQ(runs.runs, (std::map<std::int64_t, std::int64_t>{{6, 11}}));

    // A slur ending on a measure's first tick keeps it; a hairpin ending there does not.
    texts = {};
    marks.slurs = {{ScoreTicks(96), ScoreTicks(2 * 192), 0}};
    EXPECT_FALSE(ScoreLayout::isEmptyMeasure(2, ScoreTicks(192), {restMeasures(3)}, marks, texts));
    marks.slurs.clear();
    marks.hairpins = {{ScoreTicks(96), ScoreTicks(2 * 192), 0, HairpinKind::cresc}};
    EXPECT_TRUE(ScoreLayout::isEmptyMeasure(2, ScoreTicks(192), {restMeasures(3)}, marks, texts));
    EXPECT_FALSE(ScoreLayout::isEmptyMeasure(1, ScoreTicks(192), {restMeasures(3)}, marks, texts));
    EXPECT_TRUE(
        ScoreLayout::multiRests({restMeasures(3)}, 0, ScoreTicks(192), {}, {}).runs.empty());
}

TEST(ScoreLayoutMultiRests, Drawing) {
    struct Case {
        std::int64_t count;
        std::vector<std::pair<std::uint32_t, double>> digits;  // glyph and x
    };
    // Between x0 = 10 and x1 = 30: the rest runs from 11.5 to 28.5, centre 20.
    for (const Case& c : {Case{1, {{0xE081, 19}}}, Case{2, {{0xE082, 19}}}, Case{3, {{0xE083, 19}}},
                          Case{12, {{0xE081, 18}, {0xE082, 20}}}}) {
        ScorePage page;
        ScoreLayout::drawMultiRest(c.count, page, 10, 30, 50);
        EXPECT_EQ(page.lines,
                  (std::vector<ScoreLine>{{ScoreLine::Kind::multiRest, 11.5, 50, 28.5, 50},
                                          {ScoreLine::Kind::barline, 11.5, 49, 11.5, 51},
                                          {ScoreLine::Kind::barline, 28.5, 49, 28.5, 51}}));
        std::vector<std::pair<std::uint32_t, double>> digits;
        for (const auto& g : page.glyphs) {
            digits.push_back({g.symbol, g.x});
            EXPECT_DOUBLE_EQ(g.y, 46);
        }
        EXPECT_EQ(digits, c.digits) << c.count;
    }
}

}  // namespace
}  // namespace cadrillo
