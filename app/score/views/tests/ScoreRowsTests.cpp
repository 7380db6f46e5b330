/*
 * Tests how a laid-out page is cut into rows and how one row is painted. The row tests build small
 * pages by hand and check that rows cover the page without gaps and that each element lands in
 * exactly one of them. The canvas tests paint a single row into a white image and look at pixels:
 * a few chosen ones for colours, whole areas for whether anything was drawn. Positions are in
 * staff spaces with y growing downwards, and the images use 8 pixels to the space, so pixel 16 is
 * space 2.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/score/views/ScoreMusicFont.h"
#include "app/score/views/ScoreRowCanvas.h"
#include "app/score/views/ScoreRows.h"
#include "core/score/ScoreSymbol.h"

namespace cadrillo {
namespace {

// Two systems: the first from 10 to 20, the second from 30 to 40, on a page 42 tall.
ScorePage twoSystems() {
    ScorePage page;
    page.height = 42;
    page.title = "Lead";
    page.systems = {ScoreSystemFrame{10, 20, {15}, {}}, ScoreSystemFrame{30, 40, {35}, {}}};
    return page;
}

TEST(ScoreRows, APageWithoutSystemsHasNoRows) {
    ScorePage page;
    page.height = 20;
    page.title = "Lead";
    // A glyph alone makes no row. It isn't lost, though: the page is kept whole beside the empty
    // list of rows.
    page.glyphs = {ScoreGlyph(ScoreSymbol::noteheadBlack, 1, 5)};
    const ScoreRows rows(page);
    EXPECT_TRUE(rows.rows.empty());
    EXPECT_EQ(rows.page, page);
}

TEST(ScoreRows, RowsTileThePageFromItsTopToItsHeight) {
    const ScoreRows rows(twoSystems());
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0].id, 0);
    EXPECT_EQ(rows.rows[0].top, 0);
    // The first row starts at the top of the page, not of its system, and ends where the next
    // system begins. The gap from 20 to 30 thus belongs to the row above it.
    EXPECT_EQ(rows.rows[0].bottom, 30);
    EXPECT_EQ(rows.rows[1].id, 1);
    EXPECT_EQ(rows.rows[1].top, 30);
    // The last row reaches down to the height of the page, 42, and not just to the end of its
    // system at 40.
    EXPECT_EQ(rows.rows[1].bottom, 42);

    ScorePage one = twoSystems();
    one.systems.pop_back();
    const ScoreRows single(one);
    ASSERT_EQ(single.rows.size(), 1u);
    EXPECT_EQ(single.rows[0].bottom, 42);
}

TEST(ScoreRows, EachElementGoesToTheRowOfItsTop) {
    ScorePage page = twoSystems();
    // Row borders belong to the lower row: y 30 goes there and 29.9 stays above. A glyph at -3,
    // above the page, still goes to the first row.
    page.glyphs = {ScoreGlyph(1, 0, 30), ScoreGlyph(2, 0, -3), ScoreGlyph(3, 0, 29.9)};
    // Up from the lower row, and down from the upper row: both belong to the upper row.
    page.lines = {{ScoreLine::Kind::stem, 0, 33, 0, 28}, {ScoreLine::Kind::bracket, 0, 12, 0, 38}};
    // A beam by its first end only.
    page.beams = {{0, 31, 5, 29}, {0, 29, 5, 31}};
    page.ties = {{0, 4, 30, false}};
    page.wedges = {{0, 4, 29, 0, 1}};
    // Starts at 31 in the lower row but ends at 29, which puts it in the upper one. A beam with
    // the same ends goes by its start instead.
    page.slurs = {{0, 31, 4, 29, true}};
    // A chord symbol whose baseline lies in the lower row but whose top lies above it.
    page.texts = {{ScoreText::Kind::chord, "Am7", 0, 31, false},
                  {ScoreText::Kind::lyric, "la", 0, 32, true}};
    const ScoreRows rows(page);
    ASSERT_EQ(rows.rows.size(), 2u);
    const auto& upper = rows.rows[0];
    const auto& lower = rows.rows[1];

    EXPECT_EQ(lower.glyphs, (std::vector<ScoreGlyph>{page.glyphs[0]}));
    EXPECT_EQ(upper.glyphs, (std::vector<ScoreGlyph>{page.glyphs[1], page.glyphs[2]}));
    EXPECT_EQ(upper.lines, page.lines);
    EXPECT_TRUE(lower.lines.empty());
    EXPECT_EQ(lower.beams, (std::vector<ScoreBeam>{page.beams[0]}));
    EXPECT_EQ(upper.beams, (std::vector<ScoreBeam>{page.beams[1]}));
    EXPECT_EQ(lower.ties, page.ties);
    EXPECT_EQ(upper.wedges, page.wedges);
    EXPECT_EQ(upper.slurs, page.slurs);
    // The chord's baseline at 31 would put it in the lower row; its height lifts its top above 30.
    // The lyric at 32 stays below.
    EXPECT_EQ(upper.texts, (std::vector<ScoreText>{page.texts[0]}));
    EXPECT_EQ(lower.texts, (std::vector<ScoreText>{page.texts[1]}));
}

// The number matters when drawing, since row 0 gets the title. Tests that don't want one use row
// 1.
ScoreRows::Row emptyRow(std::int64_t id, double bottom) {
    ScoreRows::Row row;
    row.id = id;
    row.bottom = bottom;
    return row;
}

// A code point Bravura has no glyph for: drawn, nothing shows.
constexpr std::uint32_t missing = 0xF8FF;

QImage drawn(const ScoreRowCanvas::Drawing& drawing, int width = 200) {
    // The image is exactly as tall as the row: 4 staff spaces at 8 pixels make 32.
    QImage image(width, static_cast<int>((drawing.row.bottom - drawing.row.top) * drawing.sp),
                 QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    ScoreRowCanvas::draw(painter, drawing, width);
    return image;
}

// One pixel that isn't pure white is enough, so even a faint antialiased edge counts as drawn.
bool blank(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white)) return false;
    return true;
}

TEST(ScoreRowCanvas, BoxesBehindNoteheads) {
    struct Case {
        bool selected;
        std::optional<RangeWarning> range;
        bool marksRange;
        QColor box;
    };
    const QColor grey = QColor::fromRgbF(0.8f, 0.8f, 0.8f);
    // Selection wins over a range warning. A warning shows only if the drawing marks ranges, and
    // marking without a warning leaves the background white.
    const Case cases[] = {
        {true, RangeWarning::beyond, true, grey},
        {true, std::nullopt, false, grey},
        {false, RangeWarning::stretch, true, QColor::fromRgbF(1, 0.85f, 0.5f)},
        {false, RangeWarning::beyond, true, QColor::fromRgbF(1, 0.62f, 0.55f)},
        {false, RangeWarning::beyond, false, Qt::white},
        {false, std::nullopt, true, Qt::white},
    };
    for (const Case& c : cases) {
        ScoreRowCanvas::Drawing drawing;
        drawing.row = emptyRow(1, 4);
        // The missing glyph leaves no ink, so the pixel read below shows the box alone.
        drawing.row.glyphs = {ScoreGlyph(missing, 2, 2, c.selected, c.range)};
        drawing.marksRange = c.marksRange;
        // The box's middle: x 2.6, y 2 staff spaces.
        const QColor shown = drawn(drawing).pixelColor(21, 16);
        // Compared with eight bits a channel, as the image stores them. QColor itself keeps finer
        // steps, in which 0.85 would not equal the 217 read back.
        EXPECT_EQ(shown.rgb(), c.box.rgb()) << c.selected << " " << c.marksRange;
    }
}

TEST(ScoreRowCanvas, GlyphsComeFromBravuraByCodePointOnly) {
    ScoreMusicFont font(32);
    ASSERT_TRUE(font.isValid());
    EXPECT_NE(font.glyph(ScoreSymbols::codePoint(ScoreSymbol::noteheadBlack)), 0u);
    // Glyph 0 means the font has nothing for the code point. No other font may step in for it,
    // which is why the row drawn next has to stay blank.
    EXPECT_EQ(font.glyph(missing), 0u);

    ScoreRowCanvas::Drawing drawing;
    drawing.row = emptyRow(1, 4);
    drawing.row.glyphs = {ScoreGlyph(missing, 2, 2)};
    EXPECT_TRUE(blank(drawn(drawing)));
    drawing.row.glyphs = {ScoreGlyph(ScoreSymbol::noteheadBlack, 2, 2)};
    const QImage head = drawn(drawing);
    // The notehead sits on its baseline, half a staff space above and below it.
    EXPECT_LT(head.pixelColor(22, 16).lightness(), 60);
    // The first 12 pixels are 1.5 staff spaces and the glyph starts at 2, so nothing may show
    // there.
    EXPECT_TRUE(blank(head.copy(0, 0, 12, 32)));
}

TEST(ScoreRowCanvas, TheTitleOnlyOnTheFirstRowCentredOnTheWidth) {
    ScoreRowCanvas::Drawing drawing;
    drawing.row = emptyRow(0, 6);
    drawing.title = "Lead";
    drawing.titleY = 5;
    const QImage first = drawn(drawing, 300);
    EXPECT_FALSE(blank(first));
    // Centred: nothing in the outer thirds.
    EXPECT_TRUE(blank(first.copy(0, 0, 100, first.height())));
    EXPECT_TRUE(blank(first.copy(200, 0, 100, first.height())));
    // Only the row number changes; title and position stay set, so the blank image is due to the
    // number.
    drawing.row.id = 1;
    EXPECT_TRUE(blank(drawn(drawing, 300)));
}

TEST(ScoreRowCanvas, TiesWithoutLengthAreNotDrawnButSlursAre) {
    ScoreRowCanvas::Drawing drawing;
    drawing.row = emptyRow(1, 8);
    // One tie ends where it starts and the other ends before its start, at 11 after 12. Both must
    // be skipped.
    drawing.row.ties = {{10, 10, 4, false}, {12, 11, 4, true}};
    EXPECT_TRUE(blank(drawn(drawing)));
    drawing.row.slurs = {{10, 4, 11, 4, true}};
    EXPECT_FALSE(blank(drawn(drawing)));
}

TEST(ScoreRowCanvas, UpwardCurvesBulgeUpwards) {
    for (const bool up : {false, true}) {
        ScoreRowCanvas::Drawing drawing;
        drawing.row = emptyRow(1, 10);
        drawing.row.ties = {{2, 12, 5, up}};
        const QImage image = drawn(drawing);
        // The middle of a 10-space tie lies 1.6 × 2 × 0.5 spaces off its line.
        const int x = 56;
        // The tie's line is at 5 × 8 = 40 pixels and the curve bulges 1.6 spaces, about 13 pixels,
        // away from it. The strips leave out rows 38 to 41 around the line, so ink in one of them
        // tells the direction.
        const bool above = !blank(image.copy(x, 0, 2, 38));
        const bool below = !blank(image.copy(x, 42, 2, 38));
        EXPECT_EQ(above, up);
        EXPECT_EQ(below, !up);
    }
}

}  // namespace
}  // namespace cadrillo
