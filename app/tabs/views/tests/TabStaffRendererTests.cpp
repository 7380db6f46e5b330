// The staff's geometry, hit test and drawing as plain functions of a part: row heights,
// where a click lands, and what the display list holds for the marks that matter.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/tabs/views/TabStaffRenderer.h"
#include "core/tabs/TabFile.h"

namespace cadrillo {
namespace {

// The renderer and the palette the tests compare with are both given this colour, so expected and
// drawn inks come from one source.
const QColor accent(90, 200, 120);

// Each header line brings its own line break, so a blank line follows the header; with no header
// that blank line stands alone after the format line.
TabPart tab(const std::string& measures, const std::string& header = "") {
    return TabFile::read("cadrillo-tab 1\n" + header + "\n" + measures);
}

// The width decides how the measures wrap: tests that need a single row pass 2000, and the hit
// test passes 400 to get several.
TabStaffRenderer renderer(const TabPart& part, double width = 600) {
    return TabStaffRenderer(part, TimeSignature::fourFour, TabLayout::rows(part, width), accent);
}

// Rows go into one list, each moved down by the heights of those before it, so a count over the
// result covers the whole part and not just its first row.
TabDrawing drawn(const TabStaffRenderer& staff, const TabStaffMarks& marks = {}) {
    TabDrawing d;
    for (std::size_t i = 0; i < staff.rows().size(); ++i)
        staff.drawRow(i, d, marks, staff.rowHeight() * static_cast<double>(i));
    return d;
}

// Matches the whole text exactly and keeps the drawing order, which lets a test tell the first
// "(5)" from the second.
std::vector<TabDrawnText> texts(const TabDrawing& d, const QString& text) {
    std::vector<TabDrawnText> found;
    for (const auto& item : d)
        if (const auto* t = std::get_if<TabDrawnText>(&item); t && t->text == text)
            found.push_back(*t);
    return found;
}

// One full bar of four on the top string with no marks, the plain case that the heights with marks
// are measured against.
const std::string fourQuarters = "| 1\n4 1:0\n4 1:2\n4 1:3\n4 1:5\n";

// Strings lie 14 apart, so two strings fewer take 28 off: 148 becomes 120. A mark above adds 48 to
// the row.
TEST(TabStaffGeometry, RowsAreAsHighAsTheirStringsAndMarksAboveNeed) {
    struct Case {
        std::string header;
        std::string measures;
        double height;
    };
    // A repeat played twice adds no height while one played three times does, and a dead note adds
    // none while vibrato does.
    const std::vector<Case> cases = {
        {"", fourQuarters, 148},
        {"tuning: E1 A1 D2 G2\n", fourQuarters, 120},
        {"", "| 1\n4 chord=Am 1:0\n4 1:2\n4 1:3\n4 1:5\n", 148 + 48},
        {"", "| 1\nsection: Intro\n4 1:0\n4\n4\n4\n", 148 + 48},
        {"", "| 1\nrepeat: end 2\n4 1:0\n4\n4\n4\n", 148},
        {"", "| 1\nrepeat: end 3\n4 1:0\n4\n4\n4\n", 148 + 48},
        {"", "| 1\n4 1:0 x\n4\n4\n4\n", 148},
        {"", "| 1\n4 1:0 v\n4\n4\n4\n", 148 + 48},
    };
    for (const Case& c : cases)
        EXPECT_EQ(renderer(tab(c.measures, c.header)).rowHeight(), c.height) << c.measures;
}

// Measures and beats in a cursor count from 0 and strings from 1. The top string lies at y 18 and
// string 6 at 18 + 5 * 14 = 88, so a click at 118 is still in row 0 and goes to string 6.
TEST(TabStaffHitTest, ClicksGoToTheNearestBeatAndAClampedRowAndString) {
    std::string measures;
    for (int m = 1; m <= 6; ++m)
        measures += "| " + std::to_string(m) + "\n4 1:0\n4 2:1\n4 3:2\n4 4:3\n";
    const TabStaffRenderer staff = renderer(tab(measures), 400);
    // The case far below the staff proves the clamp to the last row only if that row isn't also
    // the first.
    ASSERT_GE(staff.rows().size(), 2u);
    const double h = staff.rowHeight();
    const auto beats = staff.beats(0);
    // Exactly halfway between two beats, the earlier one is expected to win.
    const double betweenFirstTwo = (beats[0].x + beats[1].x) / 2;
    const auto lastRow = staff.rows().size() - 1;
    const auto lastBeats = staff.beats(lastRow);
    struct Case {
        QPointF at;
        TabCursor cursor;
    };
    const int lastMeasure = static_cast<int>(lastBeats.front().measure);
    const std::vector<Case> cases = {
        {{beats[2].x, -40}, {0, 2, 1}},
        {{0, 18 + 3 * 14 + 2}, {0, 0, 4}},
        {{betweenFirstTwo, 18}, {0, 0, 1}},
        {{lastBeats.front().x, h * 40}, {lastMeasure, 0, 6}},
        {{beats[1].x, 18 + 5 * 14 + 30}, {0, 1, 6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(staff.cursor(c.at), c.cursor) << c.at.x() << "," << c.at.y();
    // A part without rows has no beat to clamp to, so the answer is no cursor at all.
    EXPECT_EQ(TabStaffRenderer(TabPart(), TimeSignature::fourFour, {}, accent).cursor({30, 30}),
              std::nullopt);
}

// Ghost notes stand in brackets whether tied or not, and only the tie mutes the ink. A dead note
// hides its harmonic: fret 7 with both marks is drawn as "x", while fret 12 with the harmonic
// alone becomes "<12>".
TEST(TabStaffDrawing, NotesShowTheirTechniquesInTheirInk) {
    const TabStaffRenderer staff =
        renderer(tab("| 1\n4 1:5 g\n4 1:5 tie g\n4 2:7 x nh\n4 3:12 nh\n"));
    const TabDrawing d = drawn(staff);
    const auto palette = TabStaffRenderer::Palette::current(accent);
    const auto ghosts = texts(d, "(5)");
    ASSERT_EQ(ghosts.size(), 2u);
    EXPECT_EQ(ghosts[0].colour, palette.ink) << "a ghost note that is not tied";
    EXPECT_EQ(ghosts[1].colour, palette.mutedInk) << "tied and ghost";
    EXPECT_EQ(texts(d, "x").size(), 1u) << "a dead harmonic";
    EXPECT_EQ(texts(d, "<12>").size(), 1u);
    EXPECT_EQ(texts(d, "e").size(), 1u) << "the top string's label in lower case";
    EXPECT_EQ(texts(d, "E").size(), 1u);
}

// The bars hold three, four and five quarters; a length without a note still counts. Too short and
// too long are both tinted, so the first and third bar are expected.
TEST(TabStaffDrawing, MeasuresThatDoNotFillTheBarAreTinted) {
    const TabPart part = tab("| 1\n4 1:0\n4\n4\n| 2\n4 1:0\n4\n4\n4\n| 3\n4 1:0\n4\n4\n4\n4\n");
    const TabStaffRenderer staff = renderer(part, 2000);
    // With one row, the lefts of row 0 are those of all three bars and can be indexed by measure.
    ASSERT_EQ(staff.rows().size(), 1u);
    const auto warning = TabStaffRenderer::Palette::current(accent).warning;
    std::vector<double> tinted;
    // The tint is told from other filled shapes by its colour without alpha and by its alpha
    // within 0.01, as QColor rounds the alpha it stores.
    for (const auto& item : drawn(staff))
        if (const auto* p = std::get_if<TabDrawnPath>(&item);
            p && p->filled && p->colour.rgb() == warning.rgb() &&
            std::abs(p->colour.alphaF() - 0.13) < 0.01)
            tinted.push_back(p->path.boundingRect().left());
    const auto lefts = staff.measureLefts(0);
    EXPECT_EQ(tinted, (std::vector<double>{lefts[0], lefts[2]}));
}

// Fret 5 to 7 is a hammer-on and 7 to 5 a pull-off. The note on string 2 has no later note on its
// string and still gets an "H", which makes two. Three muted eighths in a row share one label and
// a dashed line.
TEST(TabStaffDrawing, ArcsNameHammerOnsAndPullOffsAndPalmMutesShareOneLabel) {
    const TabPart part =
        tab("| 1\n4 1:5 h\n4 1:7 h\n4 1:5\n4 2:3 h\n| 2\n8 pm 1:0\n8 pm 1:0\n8 pm 1:0\n8 1:0\n2\n");
    const TabDrawing d = drawn(renderer(part, 2000));
    EXPECT_EQ(texts(d, "H").size(), 2u) << "to a higher fret, and with no note after it";
    EXPECT_EQ(texts(d, "P").size(), 1u);
    const auto pm = texts(d, "P.M.");
    ASSERT_EQ(pm.size(), 1u);
    EXPECT_EQ(pm[0].anchor, TabDrawnText::Anchor::leading);
    const bool dashed = std::any_of(d.begin(), d.end(), [](const auto& item) {
        const auto* p = std::get_if<TabDrawnPath>(&item);
        return p && p->dashed;
    });
    EXPECT_TRUE(dashed);
}

TEST(TabStaffDrawing, TheEditorsMarksFollowCursorSelectionAndPlayingBeat) {
    const TabStaffRenderer staff = renderer(tab(fourQuarters));
    const auto palette = TabStaffRenderer::Palette::current(accent);
    // The marks share the accent's colour, so alpha and fill tell them apart: 0.14 filled for the
    // selection, 0.28 filled for the playing beat, and an opaque outline for the cursor.
    const auto count = [&](const TabDrawing& d, double alpha, bool filled) {
        return std::count_if(d.begin(), d.end(), [&](const auto& item) {
            const auto* p = std::get_if<TabDrawnPath>(&item);
            return p && p->filled == filled && p->colour.rgb() == palette.accent.rgb() &&
                   std::abs(p->colour.alphaF() - alpha) < 0.01;
        });
    };
    TabStaffMarks marks;
    marks.cursor = TabCursor{0, 1, 2};
    // Both ends belong to the selection: 1 to 2 tints two beats.
    marks.selection = std::pair<std::int64_t, std::int64_t>{1, 2};
    marks.playing = std::pair<std::int64_t, std::int64_t>{0, 3};
    const TabDrawing d = drawn(staff, marks);
    EXPECT_EQ(count(d, 0.14, true), 2);
    EXPECT_EQ(count(d, 0.28, true), 1);
    EXPECT_EQ(count(d, 1, false), 1) << "the cursor";
    EXPECT_EQ(count(drawn(staff), 0.14, true), 0);
}

}  // namespace
}  // namespace cadrillo
