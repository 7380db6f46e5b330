// Hit testing, cursors and the caret on a page, and cutting a page into printed sheets.

#include <gtest/gtest.h>

#include "core/score/ScorePage.h"
#include "core/score/ScorePrint.h"

namespace cadrillo {
namespace {

using Staff = ScoreTarget::Staff;
using Note = ScoreTarget::Note;

// Two systems: the first with two staves (middles 7 and 17), the second with its second
// staff hidden; two heads and a rest on the first system.
ScorePage samplePage() {
    // Quarter 4 has two anchors, the end of the first system at 40 and the start of the second at
    // 10. The anchors at 10.59 and 20.59 are the middles of the two heads. The hidden staff
    // repeats the middle 28.5 of the staff above it.
    ScorePage page;
    page.systems = {{2, 22, {7, 17}, {}}, {23.5, 43.5, {28.5, 28.5}, {1}}};
    page.heads = {{10, 7, 0, 0, ScoreTicks(0), {3}, 71}, {20, 8, 0, 0, ScoreTicks(48), {4, 5}, 69}};
    page.rests = {{15, 17, 0, 1, ScoreTicks(96)}};
    page.measures = {{0, 0, 9, 40, 2, 22, QuarterNotes(0)},
                     {1, 1, 9, 40, 23.5, 43.5, QuarterNotes(4)}};
    page.anchors = {{QuarterNotes(0), 0, 10.59},
                    {QuarterNotes(1), 0, 20.59},
                    {QuarterNotes(4), 0, 40},
                    {QuarterNotes(4), 1, 10},
                    {QuarterNotes(8), 1, 40}};
    return page;
}

// A head is tried first and yields its ids; otherwise the nearest visible staff answers with a
// tick and a position in half spaces above its middle. At y = 6.44 that is (7 - 6.44) x 2 = 1.12,
// rounded to 1. The tick is that of the last event to the left, else of the staff's first event,
// or the measure's start when the staff is empty.
TEST(ScorePage, HitTest) {
    const ScorePage page = samplePage();
    struct Case {
        const char* what;
        double x, y;
        std::optional<ScoreTarget> target;
    };
    const std::vector<Case> cases{
        {"right and above a head", 11.5, 6.45, ScoreTarget{Note{{3}}}},
        {"just too high", 11.5, 6.44, ScoreTarget{Staff{0, ScoreTicks(0), 1}}},
        {"left edge of a head", 9.8, 7, ScoreTarget{Note{{3}}}},
        {"between the heads", 15, 7, ScoreTarget{Staff{0, ScoreTicks(0), 0}}},
        {"right of the second head", 30, 7.5, ScoreTarget{Staff{0, ScoreTicks(48), -1}}},
        {"half way between staves", 5, 12, ScoreTarget{Staff{0, ScoreTicks(0), -10}}},
        {"nearer the lower staff", 5, 12.1, ScoreTarget{Staff{1, ScoreTicks(96), 10}}},
        {"left of the first event", 5, 17, ScoreTarget{Staff{1, ScoreTicks(96), 0}}},
        {"an empty staff", 30, 28.5, ScoreTarget{Staff{0, ScoreTicks(192), 0}}},
        {"between systems", 30, 22.7, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(page.hitTest(c.x, c.y), c.target) << c.what;

    ScorePage noStaves;
    // The point lies inside the system, but without staves there is nothing to aim at.
    noStaves.systems = {{0, 10, {}, {}}};
    EXPECT_EQ(noStaves.hitTest(1, 5), std::nullopt);
}

TEST(ScorePage, CursorPositions) {
    const ScorePage page = samplePage();
    // Halfway between the anchors at 10.59 and 20.59. A place holds the system, the x and the top
    // and bottom of that system.
    EXPECT_EQ(page.position(QuarterNotes(0.5)), (ScorePlace{0, 15.59, 2, 22}));
    const auto late = page.position(QuarterNotes(3.9));
    ASSERT_TRUE(late);
    // Just before quarter 4 the cursor still heads for the first system's closing anchor, having
    // covered 2.9 of the 3 quarters from quarter 1. On quarter 4 itself the later anchor takes
    // over.
    EXPECT_NEAR(late->x, 20.59 + 2.9 / 3 * (40 - 20.59), 1e-9);
    EXPECT_EQ(page.position(QuarterNotes(4)), (ScorePlace{1, 10, 23.5, 43.5}));
    // The last anchor is still a valid position; anything past it is not.
    EXPECT_EQ(page.position(QuarterNotes(8)), (ScorePlace{1, 40, 23.5, 43.5}));
    EXPECT_EQ(page.position(QuarterNotes(8.01)), std::nullopt);
    EXPECT_EQ(page.position(QuarterNotes(-1)), std::nullopt);

    // At a system break the cursor stays on the earlier system's last anchor.
    ScorePage broken = page;
    broken.anchors = {{QuarterNotes(0), 0, 10},
                      {QuarterNotes(2), 0, 30},
                      {QuarterNotes(3), 1, 5},
                      {QuarterNotes(4), 1, 25}};
    EXPECT_EQ(broken.position(QuarterNotes(2.5)), (ScorePlace{0, 30, 2, 22}));

    EXPECT_EQ(page.measureQuarter(20, 10), QuarterNotes(0));
    // The right edge at x = 40 belongs to the measure, whereas x = 5 below lies left of its start
    // at 9.
    EXPECT_EQ(page.measureQuarter(40, 30), QuarterNotes(4));
    EXPECT_EQ(page.measureQuarter(5, 10), std::nullopt);
}

TEST(ScorePage, Caret) {
    const ScorePage page = samplePage();
    // The caret stands 2.2 left of the anchor and reaches 3 above and below the middle of its own
    // staff, here 17, rather than spanning the system as the cursor does.
    EXPECT_EQ(page.caret(1, ScoreTicks(48)), (ScorePlace{0, 20.59 - 2.2, 14, 20}));
    EXPECT_EQ(page.caret(2, ScoreTicks(48)), std::nullopt);
    // Beyond the end: the last anchor.
    EXPECT_EQ(page.caret(0, ScoreTicks(1000)), (ScorePlace{1, 37.8, 25.5, 31.5}));
    EXPECT_EQ(ScorePage{}.caret(0, ScoreTicks(0)), std::nullopt);
    EXPECT_EQ(ScorePage{}.position(QuarterNotes(0)), std::nullopt);
}

TEST(ScorePage, LineThickness) {
    using K = ScoreLine::Kind;
    EXPECT_DOUBLE_EQ(thickness(K::staff), 0.13);
    // The layout sets the final barline 0.25 before the end of the measure, half this thickness,
    // so its outer edge meets that end. Changing one without the other would break this.
    EXPECT_DOUBLE_EQ(thickness(K::finalBarline), 0.5);
    EXPECT_DOUBLE_EQ(thickness(K::extender), 0.1);
    EXPECT_DOUBLE_EQ(thickness(K::multiRest), 1.0);
    EXPECT_DOUBLE_EQ(thickness(K::box), 0.12);
}

TEST(ScorePrint, PaperAndStaffSpaces) {
    EXPECT_EQ(ScorePrint::Paper(std::nullopt), ScorePrint::a4);
    EXPECT_EQ(ScorePrint::Paper("PR"), ScorePrint::letter);
    EXPECT_EQ(ScorePrint::Paper("US"), ScorePrint::letter);
    EXPECT_EQ(ScorePrint::Paper("GB"), ScorePrint::a4);
    EXPECT_EQ(ScorePrint::Paper(""), ScorePrint::a4);
    EXPECT_DOUBLE_EQ(ScorePrint::staffSpaceFor(1), ScorePrint::staffSpace);
    // The staff space shrinks in steps as staves are added: 4 and 6 staves share one size, and 10
    // get a smaller one.
    EXPECT_DOUBLE_EQ(ScorePrint::staffSpaceFor(3), 4.960629921259843);
    EXPECT_DOUBLE_EQ(ScorePrint::staffSpaceFor(4), 4.251968503937008);
    EXPECT_DOUBLE_EQ(ScorePrint::staffSpaceFor(6), 4.251968503937008);
    EXPECT_DOUBLE_EQ(ScorePrint::staffSpaceFor(10), 3.5433070866141736);
    // The paper is measured in points. Taking off 80 for both margins and dividing by the staff
    // space gives the room in staff spaces, here 532 / 4 = 133.
    EXPECT_DOUBLE_EQ(ScorePrint::letter.contentWidth(4), (612 - 80) / 4.0);
    EXPECT_DOUBLE_EQ(ScorePrint::a4.contentHeight(2), (841.89 - 80) / 2);
}

// A sheet holds a half-open range of systems and the strip of the page it shows. Breaks fall
// between systems, so a system is not cut in two.
TEST(ScorePrint, Sheets) {
    using Sheet = ScorePrint::Sheet;
    ScorePage page;
    page.height = 12;
    // A page without systems still gives one sheet, covering its full height.
    EXPECT_EQ(ScorePrint::sheets(page, 100), (std::vector<Sheet>{{{0, 0}, 0, 12}}));

    // Systems of 20 with 1.5 between them, from 7.
    for (int i = 0; i < 5; ++i)
        page.systems.push_back({7 + 21.5 * i, 27 + 21.5 * i, {}, {}});
    // The systems end at 27, 48.5, 70, 91.5 and 113, which makes the page 115 high. The last sheet
    // runs to this height rather than to the last system's bottom.
    page.height = page.systems.back().bottom + 2;
    EXPECT_EQ(ScorePrint::sheets(page, 200), (std::vector<Sheet>{{{0, 5}, 0, page.height}}));

    // A sheet 70 tall holds the title and three systems (bottom 70 exactly fits); the
    // next starts 2 above its first system.
    EXPECT_EQ(ScorePrint::sheets(page, 70),
              (std::vector<Sheet>{{{0, 3}, 0, 70}, {{3, 5}, 69.5, page.height}}));

    // A system taller than a sheet still gets one of its own.
    EXPECT_EQ(ScorePrint::sheets(page, 10), (std::vector<Sheet>{{{0, 1}, 0, 27},
                                                                {{1, 2}, 26.5, 48.5},
                                                                {{2, 3}, 48, 70},
                                                                {{3, 4}, 69.5, 91.5},
                                                                {{4, 5}, 91, page.height}}));
}

}  // namespace
}  // namespace cadrillo
