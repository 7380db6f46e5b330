/*
 * Checks the fretboard's layout, how a point on it becomes a click, and how a click changes the
 * chord. A layout is made from a builder, a cell size and the marked frets; a click found by
 * clickAt is then handed to clicked, which returns a changed builder. Strings count from the
 * lowest, while rows count from the top with the highest string first, so on six strings row 0 is
 * string 5. Many expected numbers are written as sums, so that the padding, columns and row
 * heights stay visible.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/songtools/FretboardLayout.h"

namespace cadrillo {
namespace {

using Layout = FretboardLayout;
using Click = FretboardLayout::Click;
const std::set<int> markers{3, 5, 7, 9, 12, 15};

// Frets run from the lowest string up, with an empty optional for a muted string. An empty list
// goes to the constructor without frets, so the builder picks its own starting state.
ChordBuilder standard(int capo = 0, std::vector<std::optional<int>> frets = {}) {
    if (frets.empty()) return ChordBuilder(Tuning::standard(), capo);
    return ChordBuilder(Tuning::standard(), capo, std::move(frets));
}

TEST(FretboardLayout, RowsRunFromTheHighestStringDown) {
    const Layout layout = Layout::make(standard(0, {std::nullopt, 3, 2, 0, 1, 0}), 40, 28, markers);
    ASSERT_EQ(layout.rows.size(), 6u);
    std::vector<std::string> names;
    for (const Layout::Row& row : layout.rows)
        names.push_back(row.name.toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"E", "B", "G", "D", "A", "E"}));
    using M = Layout::Mark;
    // The chord's last fret is 0, so the top row is open. The next string has a dot at fret 1 and
    // its mark is none; the lowest string is muted and has no dot.
    const Layout::Row& top = layout.rows[0];
    EXPECT_EQ(top.string, 5);
    EXPECT_EQ(top.mark, M::open);
    EXPECT_EQ(layout.rows[1].mark, M::none);
    EXPECT_EQ(layout.rows[1].dotFret, 1);
    EXPECT_EQ(layout.rows[5].mark, M::muted);
    EXPECT_FALSE(layout.rows[5].dotFret);
    // Names take no capo; a drop tuning's names follow its notes.
    const Layout drop = Layout::make(ChordBuilder(Tuning{{38, 45, 50, 55, 59, 64}}, 3), 40, 28, {});
    EXPECT_EQ(drop.rows.back().name, "D");

    // 12 + 26 + 40 + 4 + 15 × 40 + 12 wide; six rows, the footer and the padding high.
    EXPECT_EQ(layout.size, QSizeF(694, 6 * 28 + 18 + 24));
    // The columns follow each other without gaps: 12 + 26 = 38 for the mark, 78 for the nut and 82
    // for the first fret. The last cell starts at 642 and ends at 682, which leaves the 12 points
    // of padding.
    EXPECT_EQ(top.markBox, QRectF(38, 12, 40, 28));
    EXPECT_EQ(top.nut, QRectF(78, 12, 4, 28));
    EXPECT_EQ(top.cells.front(), QRectF(82, 12, 40, 28));
    EXPECT_EQ(layout.rows[5].cells.back(), QRectF(82 + 14 * 40, 12 + 5 * 28, 40, 28));
}

// A capo widens the nut from 4 to 10 points and so moves every fret to the right. The footer boxes
// have to move with them, which is why each is compared with the cell above it and not with a
// fixed number.
TEST(FretboardLayout, MarkerNumbersStandUnderTheirFretsWithAndWithoutACapo) {
    for (int capo : {0, 2}) {
        SCOPED_TRACE("capo " + std::to_string(capo));
        const Layout layout = Layout::make(standard(capo), 40, 28, markers);
        EXPECT_EQ(layout.capoBar, capo > 0);
        EXPECT_EQ(layout.rows[0].nut.width(), capo > 0 ? 10 : 4);
        ASSERT_EQ(layout.fretNumbers.size(), 15u);
        std::vector<int> shown;
        for (int f = 1; f <= 15; ++f) {
            const Layout::FooterLabel& label = layout.fretNumbers[static_cast<std::size_t>(f - 1)];
            const QRectF& cell = layout.rows[0].cells[static_cast<std::size_t>(f - 1)];
            EXPECT_EQ(label.box.left(), cell.left()) << f;
            EXPECT_EQ(label.box.width(), cell.width()) << f;
            EXPECT_EQ(label.box.top(), 12 + 6 * 28);
            if (!label.text.isEmpty()) shown.push_back(label.text.toInt());
        }
        EXPECT_EQ(shown, (std::vector<int>{3, 5, 7, 9, 12, 15}));
        // The capo label is 36 points wide and ends at 88, where the first fret begins (78 + 10).
        if (capo > 0) {
            ASSERT_TRUE(layout.capoLabel);
            EXPECT_EQ(layout.capoLabel->text, "CAPO 2");
            EXPECT_EQ(layout.capoLabel->box, QRectF(52, 12 + 6 * 28, 36, 18));
        } else {
            EXPECT_FALSE(layout.capoLabel);
        }
    }
    // No markers: no numbers, and the footer keeps its height.
    const Layout bare = Layout::make(standard(), 40, 28, {});
    for (const Layout::FooterLabel& label : bare.fretNumbers)
        EXPECT_TRUE(label.text.isEmpty());
    EXPECT_EQ(bare.footer.height(), 18);
}

TEST(FretboardLayout, ClicksHitTheMarkOrTheFretUnderThePoint) {
    const Layout layout = Layout::make(standard(2), 40, 28, markers);
    struct Case {
        QPointF point;
        std::optional<Click> click;
    };
    // With a capo the bar runs from 78 to 88 and frets start at 88. The point (188, 97) is
    // therefore in the third cell, 168 to 208, and in row 3, 96 to 124, which is string 2. Points
    // just inside an edge, such as x = 77 or 89, catch a column that is off by a few points. A
    // click on a mark carries fret 0.
    const Case cases[] = {
        {{40, 14}, Click{Click::Kind::mark, 5, 0}},                // top row's mark
        {{77, 12 + 5 * 28 + 27}, Click{Click::Kind::mark, 0, 0}},  // bottom row's mark
        {{89, 20}, Click{Click::Kind::fret, 5, 1}},                // first cell of the top row
        {{88 + 2 * 40 + 20, 12 + 3 * 28 + 1}, Click{Click::Kind::fret, 2, 3}},
        {{88 + 14 * 40 + 39, 12 + 5 * 28 + 20}, Click{Click::Kind::fret, 0, 15}},
        {{30, 20}, std::nullopt},                // the string's name
        {{84, 20}, std::nullopt},                // the capo bar
        {{100, 12 + 6 * 28 + 5}, std::nullopt},  // the footer
        {{5, 5}, std::nullopt},                  // the padding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x()) + ", " + std::to_string(c.point.y()));
        EXPECT_EQ(layout.clickAt(c.point), c.click);
    }
}

TEST(FretboardLayout, ClicksEditTheBuilderByTheEditingRules) {
    using F = std::optional<int>;
    struct Case {
        F before;
        Click click;
        F after;
    };
    const Click mark{Click::Kind::mark, 1, 0};
    const Click fret3{Click::Kind::fret, 1, 3};
    // The mark switches between open and muted, and on a fretted string it clears the dot and
    // leaves the string open. A click on the fret already placed mutes the string; on another fret
    // it moves or places the dot.
    const Case cases[] = {
        {0, mark, std::nullopt}, {std::nullopt, mark, 0},  {5, mark, 0},  {3, fret3, std::nullopt},
        {0, fret3, 3},           {std::nullopt, fret3, 3}, {7, fret3, 3},
    };
    for (const Case& c : cases) {
        // The other strings start muted, so a change on string 0 would show that the click reached
        // a string it wasn't meant for.
        const ChordBuilder before = standard(0, {F(), c.before, F(), F(), F(), F()});
        const ChordBuilder after = Layout::clicked(before, c.click);
        EXPECT_EQ(after.frets[1], c.after);
        EXPECT_EQ(after.frets[0], std::nullopt);
    }
}

// The number in the label is the first argument plus one: 0 gives "String 1" and 5 gives "String
// 6".
TEST(FretboardLayout, LabelsNameTheStringAndItsState) {
    EXPECT_EQ(Layout::markLabel(0, Layout::Mark::muted), "String 1 muted");
    EXPECT_EQ(Layout::markLabel(5, Layout::Mark::open), "String 6 open");
    EXPECT_EQ(Layout::markLabel(2, Layout::Mark::none), "String 3 fretted");
    EXPECT_EQ(Layout::cellLabel(1, 3, false), "String 2, fret 3");
    EXPECT_EQ(Layout::cellLabel(1, 3, true), "String 2, fret 3, placed");
}

}  // namespace
}  // namespace cadrillo
