/*
 * Checks the chord diagram's geometry with worked numbers: which frets a shape shows, where lines,
 * marks and labels land, and how spacing behaves with ten strings or one. Each test builds a
 * layout from a fret text, a capo and a canvas size, then reads the resulting fields.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/songtools/ChordDiagramLayout.h"

namespace cadrillo {
namespace {

using Layout = ChordDiagramLayout;

// Empty text gives a shape without strings and skips the parser. A text that doesn't parse records
// a failure, but the test goes on with an empty shape.
ChordShape shape(const std::string& text) {
    if (text.empty()) return {};
    const auto parsed = ChordShape::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(ChordShape{});
}

struct WindowCase {
    std::string shape;
    int capo;
    int firstFret;
    int rows;
    bool nut;  // the 3-point ink line at the top
    bool capoBar;
    std::optional<int> capoNumber;
    std::optional<int> firstFretNumber;
};

TEST(ChordDiagramLayout, ChoosesTheFretsShownTheNutTheCapoAndTheNumbers) {
    // Frets up to 5 are shown from fret 1. Higher shapes start at their lowest placed fret, and
    // the window has at least five rows: 6 to 8 gives five, 3 to 10 eight. Reaching from 1 to 7
    // stays at fret 1 with seven rows. The last case shows that a capo draws neither bar nor
    // number once the window starts higher up.
    const WindowCase cases[] = {
        {"0 0 0 0 0 0", 0, 1, 5, true, false, {}, {}},
        {"x x x x x x", 0, 1, 5, true, false, {}, {}},
        {"", 0, 1, 5, true, false, {}, {}},
        {"x x x x x x", 3, 1, 5, false, true, 3, {}},
        {"x 3 5 5 4 x", 0, 1, 5, true, false, {}, {}},
        {"x 1 7 x x x", 0, 1, 7, true, false, {}, {}},
        {"3 10 x x x x", 0, 3, 8, false, false, {}, 3},
        {"6 8 8 x x x", 0, 6, 5, false, false, {}, 6},
        {"x 3 2 0 1 0", 2, 1, 5, false, true, 2, {}},
        {"x 1 7 x x x", 2, 1, 7, false, true, 2, {}},
        {"7 9 9 8 7 7", 2, 7, 5, false, false, {}, 7},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.shape + " capo " + std::to_string(c.capo));
        const Layout layout = Layout::make(shape(c.shape), c.capo, Layout::canvas(60));
        EXPECT_EQ(layout.window.firstFret, c.firstFret);
        EXPECT_EQ(layout.window.fretCount, c.rows);
        // Five rows have six boundary lines; the capo bar stands in for the top one, leaving five.
        const std::size_t lines = static_cast<std::size_t>(c.rows) + (c.capoBar ? 0 : 1);
        ASSERT_EQ(layout.frets.size(), lines);
        // Only the nut is 3 points wide. Comparing the two booleans also checks that it's absent
        // behind a capo or higher up the neck.
        EXPECT_EQ(layout.frets.front().width == 3, c.nut);
        EXPECT_EQ(layout.capoBar.has_value(), c.capoBar);
        EXPECT_EQ(layout.capoNumber ? std::optional(layout.capoNumber->value) : std::nullopt,
                  c.capoNumber);
        EXPECT_EQ(
            layout.firstFretNumber ? std::optional(layout.firstFretNumber->value) : std::nullopt,
            c.firstFretNumber);
    }
}

TEST(ChordDiagramLayout, PlacesGridMarksAndDotsByTheFormulas) {
    // 60 × 69: strings 6.8 apart, frets 10.2 apart, dots 0.7 × 6.8.
    const Layout layout = Layout::make(shape("x 3 2 0 1 0"), 2, Layout::canvas(60));
    // The grid runs from 20 to 54 across and 14 to 65 down, so five gaps give 34 / 5 = 6.8 and
    // five rows 51 / 5 = 10.2.
    EXPECT_EQ(Layout::canvas(60), QSizeF(60, 69));
    EXPECT_DOUBLE_EQ(layout.stringSpacing, 6.8);
    EXPECT_DOUBLE_EQ(layout.fretSpacing, 10.2);
    // The bar reaches 4 points past the outer strings on both sides and is centred on the grid's
    // top at 14.
    EXPECT_EQ(*layout.capoBar, QRectF(16, 11, 42, 6));
    EXPECT_EQ(layout.capoNumber->anchor, QPointF(13, 14));
    ASSERT_EQ(layout.strings.size(), 6u);
    EXPECT_EQ(layout.strings[5].line, QLineF(54, 14, 54, 65));
    EXPECT_EQ(layout.frets.back().line, QLineF(20, 65, 54, 65));

    using K = Layout::MarkKind;
    ASSERT_EQ(layout.marks.size(), 6u);
    EXPECT_EQ(layout.marks[0], (Layout::Mark{K::muted, QPointF(20, 7), 0}));
    EXPECT_EQ(layout.marks[3], (Layout::Mark{K::open, QPointF(20 + 3 * 6.8, 7), 0}));
    const Layout::Mark dot = layout.marks[1];  // fret 3: the third row
    EXPECT_EQ(dot.kind, K::dot);
    EXPECT_DOUBLE_EQ(dot.centre.x(), 26.8);
    // A dot sits in the middle of its row: two full rows and a half below the top, at 39.5.
    EXPECT_DOUBLE_EQ(dot.centre.y(), 14 + 10.2 * 2.5);
    EXPECT_DOUBLE_EQ(dot.diameter, 0.7 * 6.8);

    // From fret 3 the number stands beside the middle of the first row.
    const Layout high = Layout::make(shape("3 10 x x x x"), 0, QSizeF(80, 98));
    EXPECT_EQ(high.firstFretNumber->anchor, QPointF(16, 14 + 10.0 / 2));
    EXPECT_EQ(high.frets.front(),
              (Layout::Stroke{QLineF(20, 14, 74, 14), 1, Layout::Ink::mutedInk}));
    // Eight rows between 14 and 94 are 10 points each. Fret 10 is the eighth row from fret 3, so
    // its middle is 7.5 rows down.
    EXPECT_DOUBLE_EQ(high.marks[1].centre.y(), 14 + 10 * 7.5);
}

TEST(ChordDiagramLayout, AnyNumberOfStringsUsesTheSameFormulas) {
    // Ten strings close together: the dots follow the string spacing.
    const Layout ten = Layout::make(shape("x 1 1 1 1 1 1 1 1 1"), 0, QSizeF(44, 68));
    // The 44-point canvas leaves 18 points between the outer strings, shared by nine gaps.
    EXPECT_DOUBLE_EQ(ten.stringSpacing, 2);
    EXPECT_DOUBLE_EQ(ten.marks[1].diameter, 1.4);
    // A single string stands at the left with no spacing and a dot of no size.
    const Layout one = Layout::make(ChordShape{{2}}, 0, QSizeF(60, 69));
    // One string has no gaps to divide the width by, so the spacing must come out as zero, and the
    // dot's diameter follows it.
    EXPECT_EQ(one.stringSpacing, 0);
    ASSERT_EQ(one.marks.size(), 1u);
    EXPECT_EQ(one.marks[0].centre.x(), 20);
    EXPECT_EQ(one.marks[0].diameter, 0);
}

TEST(ChordDiagramLayout, LabelsNameFretsCapoAndCaption) {
    const ChordShape c = shape("x 3 2 0 1 0");
    // Capo 0 and a missing caption leave no trace in the label, not even a comma.
    EXPECT_EQ(Layout::accessibilityLabel("C", c, 0, std::nullopt), "C, x 3 2 0 1 0");
    EXPECT_EQ(Layout::accessibilityLabel("C", c, 1, std::string("sounds as C#")),
              "C, x 3 2 0 1 0, capo 1, sounds as C#");
    EXPECT_EQ(Layout::accessibilityLabel("Am", shape("x 0 2 2 1 0"), 0, std::string("verse")),
              "Am, x 0 2 2 1 0, verse");
}

}  // namespace
}  // namespace cadrillo
