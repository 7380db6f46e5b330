// Articulations, dynamics, hairpins and slurs placed on the engraved page.

#include <gtest/gtest.h>

#include "core/score/ScoreLayout.h"
#include "core/score/tests/EngravingFixtures.h"

namespace cadrillo {
namespace {

using namespace testsupport;
using NV = NoteValue;
using S = ScoreSymbol;
using A = Articulation;

constexpr double eps = 1e-9;

ScorePage engrave(const std::vector<MeasureSpec>& measures, const ScoreMarks& marks,
                  double width = 100) {
    ScoreLayout::Input in;
    in.marks = marks;
    in.width = width;
    return ScoreLayout::layOut(readingOf({measures}), in);
}

MeasureSpec quarters(std::vector<std::int64_t> pitches) {
    MeasureSpec m;
    for (std::size_t i = 0; i < pitches.size(); ++i)
        m.push_back({static_cast<std::int64_t>(i) * 48, NV::quarter, {pitches[i]}});
    return m;
}

// The centre of a glyph from its origin, by the box table.
double centreY(const ScoreGlyph& g) {
    const auto box = ScoreLayout::glyphBoxes().at(*ScoreSymbols::fromCodePoint(g.symbol));
    return g.y - box.y - box.height * 0.5;
}

TEST(ScoreLayoutMarks, StaccatoKeepsOffTheStaffLines) {
    ScoreMarks marks;
    marks.articulations = {{ScoreTicks(0), 0, {A::staccato}}, {ScoreTicks(48), 0, {A::staccato}}};
    // G4 (stem up, staccato below): its centre would fall 1.92 below the middle, near
    // the line at 2: it moves to the space below, 2.5. A4's centre stays at 1.42.
    const ScorePage page = engrave({quarters({67, 69, 71, 71})}, marks);
    const double m = page.systems[0].staffMiddles[0];
    const auto dots = glyphsOf(page, S::staccatoBelow);
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_NEAR(centreY(dots[0]), m + 2.5, eps);
    EXPECT_NEAR(dots[0].x, page.heads[0].x + 0.59 - 0.17, eps);
    EXPECT_NEAR(centreY(dots[1]), m + 1.42, eps);
}

TEST(ScoreLayoutMarks, FermataAboveTheStaffAndTheAccent) {
    ScoreMarks marks;
    marks.articulations = {{ScoreTicks(0), 0, {A::accent, A::fermata}}};
    const ScorePage page = engrave({quarters({71, 71, 71, 71})}, marks);
    const double m = page.systems[0].staffMiddles[0];
    const auto accents = glyphsOf(page, S::accentAbove);
    const auto fermatas = glyphsOf(page, S::fermataAbove);
    ASSERT_EQ(accents.size(), 1u);
    ASSERT_EQ(fermatas.size(), 1u);
    // The accent's centre, 1.24 above, moves off the line to the space at 1.5.
    EXPECT_NEAR(centreY(accents[0]), m - 1.5, eps);
    // The fermata starts 2.5 above the middle.
    EXPECT_NEAR(centreY(fermatas[0]), m - 2.5 - 1.33 / 2, eps);
}

TEST(ScoreLayoutMarks, DynamicsUnderTheirNotes) {
    ScoreMarks marks;
    marks.dynamics = {{ScoreTicks(0), 0, Dynamic::p}, {ScoreTicks(96), 0, Dynamic::f}};
    const ScorePage page = engrave({{{0, NV::whole, {71}}}}, marks);
    const double x = page.heads[0].x;
    const double line = page.systems[0].staffMiddles[0] + 4;
    const auto p = glyphsOf(page, S::dynamicP);
    const auto f = glyphsOf(page, S::dynamicF);
    ASSERT_EQ(p.size(), 1u);
    ASSERT_EQ(f.size(), 1u);
    // At the note: under its head's centre. Inside it: at its x + 1.
    EXPECT_NEAR(p[0].x, x + 0.845 - (-0.36 + 0.91), eps);
    EXPECT_NEAR(f[0].x, x + 1 - (-0.56 + 1.01), eps);
    EXPECT_DOUBLE_EQ(p[0].y, line);
}

TEST(ScoreLayoutMarks, HairpinsBetweenDynamics) {
    ScoreMarks marks;
    marks.dynamics = {{ScoreTicks(0), 0, Dynamic::p}, {ScoreTicks(192), 0, Dynamic::ff}};
    marks.hairpins = {{ScoreTicks(0), ScoreTicks(192), 0, HairpinKind::cresc}};
    const ScorePage page = engrave({{{0, NV::whole, {71}}}, {{0, NV::whole, {71}}}}, marks);
    const auto p = glyphsOf(page, S::dynamicP)[0];
    const auto ff = glyphsOf(page, S::dynamicFF)[0];
    ASSERT_EQ(page.wedges.size(), 1u);
    const auto& w = page.wedges[0];
    EXPECT_NEAR(w.x1, p.x - 0.36 + 1.82 + 0.4, eps);
    EXPECT_NEAR(w.x2, ff.x - 0.54 - 0.4, eps);
    EXPECT_NEAR(w.y, p.y - 0.3, eps);
    EXPECT_DOUBLE_EQ(w.open1, 0);
    EXPECT_DOUBLE_EQ(w.open2, 0.6);

    // Between the two sixteenths after a wide dynamic there is no room: one space.
    marks.dynamics = {{ScoreTicks(0), 0, Dynamic::ppp}};
    marks.hairpins = {{ScoreTicks(0), ScoreTicks(12), 0, HairpinKind::dim}};
    const ScorePage tight = engrave(
        {{{0, NV::sixteenth, {71}}, {12, NV::sixteenth, {71}}, {24, NV::half, {71}}}}, marks);
    ASSERT_EQ(tight.wedges.size(), 1u);
    EXPECT_NEAR(tight.wedges[0].x2 - tight.wedges[0].x1, 1, eps);
    EXPECT_DOUBLE_EQ(tight.wedges[0].open1, 0.6);
    EXPECT_DOUBLE_EQ(tight.wedges[0].open2, 0);
}

TEST(ScoreLayoutMarks, HairpinOverASystemBreakOpensContinuously) {
    ScoreMarks marks;
    marks.hairpins = {{ScoreTicks(0), ScoreTicks(384), 0, HairpinKind::cresc}};
    const ScorePage page = engrave({{{0, NV::whole, {71}}}, {{0, NV::whole, {71}}}}, marks, 25);
    ASSERT_EQ(page.systems.size(), 2u);
    ASSERT_EQ(page.wedges.size(), 2u);
    const auto& a = page.wedges[0];
    const auto& b = page.wedges[1];
    EXPECT_NEAR(a.x1, page.heads[0].x + 0.845 - 0.5, eps);
    EXPECT_NEAR(a.x2, page.measures[0].x1 - 0.3, eps);
    EXPECT_NEAR(b.x1, page.measures[1].x0 - 0.3, eps);
    EXPECT_NEAR(b.x2, page.measures[1].x1 - 0.6, eps);
    const double total = (a.x2 - a.x1) + (b.x2 - b.x1);
    EXPECT_DOUBLE_EQ(a.open1, 0);
    EXPECT_NEAR(a.open2, 0.6 * (a.x2 - a.x1) / total, eps);
    EXPECT_DOUBLE_EQ(b.open1, a.open2);
    EXPECT_NEAR(b.open2, 0.6, eps);
    EXPECT_NEAR(b.y, page.systems[1].staffMiddles[0] + 4 - 0.3, eps);
}

TEST(ScoreLayoutMarks, HairpinToAnEmptyMeasureEndsAtItsBarline) {
    // The whole-measure rest that the hairpin ends on has no column of its own.
    ScoreMarks marks;
    marks.hairpins = {{ScoreTicks(0), ScoreTicks(192), 0, HairpinKind::cresc}};
    ScoreReading reading = readingOf({{{{0, NV::whole, {71}}}}});
    reading.staves[0].push_back(restMeasures(1)[0]);
    ScoreLayout::Input in;
    in.marks = marks;
    const ScorePage page = ScoreLayout::layOut(reading, in);
    ASSERT_EQ(page.wedges.size(), 1u);
    EXPECT_NEAR(page.wedges[0].x2, page.measures[1].x0 - 0.6, eps);
}

TEST(ScoreLayoutMarks, SlurSidesAndLift) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> pitches;
        bool up;
        double y1, y2;  // from the staff middle
    };
    const std::vector<Case> cases{
        // Two stem-up notes: below, 0.9 under the heads.
        {"stems up", {67, 69}, false, 1.9, 1.4},
        // Stem up to stem down: above. G4's stem tip is 3.5 above its head.
        {"mixed stems", {67, 84}, true, 1 - 3.5 - 0.9, -4 - 0.9},
        // Over a high note between: lifted to clear it by 0.9.
        {"lifted", {71, 88, 71}, true, -5.9, -5.9},
    };
    for (const auto& c : cases) {
        ScoreMarks marks;
        marks.slurs = {
            {ScoreTicks(0), ScoreTicks(static_cast<std::int64_t>(c.pitches.size() - 1) * 48), 0}};
        const ScorePage page = engrave({quarters(c.pitches)}, marks);
        const double m = page.systems[0].staffMiddles[0];
        ASSERT_EQ(page.slurs.size(), 1u) << c.what;
        EXPECT_EQ(page.slurs[0].up, c.up) << c.what;
        EXPECT_NEAR(page.slurs[0].y1 - m, c.y1, eps) << c.what;
        EXPECT_NEAR(page.slurs[0].y2 - m, c.y2, eps) << c.what;
    }

    // A slur from a note with a staccato above clears the staccato's top by 0.55.
    ScoreMarks marks;
    marks.articulations = {{ScoreTicks(0), 0, {A::staccato}}};
    marks.slurs = {{ScoreTicks(0), ScoreTicks(48), 0},
                   {ScoreTicks(48), ScoreTicks(48), 0},
                   {ScoreTicks(0), ScoreTicks(24), 0}};
    const ScorePage page = engrave({quarters({71, 71})}, marks);
    ASSERT_EQ(page.slurs.size(), 1u);  // the empty one and the one without an end note go
    const auto staccato = glyphsOf(page, S::staccatoAbove)[0];
    EXPECT_NEAR(staccato.y - 0.34 - page.slurs[0].y1, 0.55, eps);
}

TEST(ScoreLayoutMarks, SlurOverThreeSystems) {
    ScoreMarks marks;
    marks.slurs = {{ScoreTicks(0), ScoreTicks(384), 0}};
    const MeasureSpec note{{0, NV::whole, {71}}};
    const ScorePage page = engrave({note, note, note}, marks, 25);
    ASSERT_EQ(page.systems.size(), 3u);
    ASSERT_EQ(page.slurs.size(), 3u);
    const double m1 = page.systems[1].staffMiddles[0];
    EXPECT_EQ(page.slurs[1],
              (ScoreSlur{page.measures[1].x0 - 0.5, m1 - 3, page.measures[1].x1, m1 - 3, true}));
    EXPECT_DOUBLE_EQ(page.slurs[0].x2, page.measures[0].x1);
    EXPECT_DOUBLE_EQ(page.slurs[2].x1, page.measures[2].x0 - 0.5);
    EXPECT_DOUBLE_EQ(page.slurs[2].x2, page.heads[2].x + 0.845);
}

}  // namespace
}  // namespace cadrillo
