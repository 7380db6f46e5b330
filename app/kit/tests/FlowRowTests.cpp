// The rows of the wrapping layout of the "Add a section" buttons, the song header's fields
// and the score's settings row.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QWidget>

#include <limits>

#include "app/kit/FlowRow.h"
#include "app/testing/ShellFixture.h"

using namespace cadrillo;

namespace {

using Rows = std::vector<FlowRow::Row>;

TEST(FlowRow, WrapsWhenTheNextItemWouldPassTheWidth) {
    // With no limit the row never ends: 30 + 8 + 40 + 8 + 50 = 136.
    const double unbounded = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::vector<QSizeF> sizes;
        double width;
        Rows rows;
        QSizeF measured;
    };
    // All cases use a spacing of 8, between items and between rows but not after the last. So 30 +
    // 8 + 40 = 78 fits a width of 78 and wraps at 77, where the height becomes 10 + 8 + 12 = 30.
    // No items still give one empty row, measured as 0 by 0.
    const Case cases[] = {
        {"nothing", {}, 100, {{{}, 0, 0}}, {0, 0}},
        {"no width: one row",
         {{30, 10}, {40, 20}, {50, 15}},
         unbounded,
         {{{0, 1, 2}, 136, 20}},
         {136, 20}},
        {"an exact fit stays", {{30, 10}, {40, 10}}, 78, {{{0, 1}, 78, 10}}, {78, 10}},
        {"one point short wraps",
         {{30, 10}, {40, 12}},
         77,
         {{{0}, 30, 10}, {{1}, 40, 12}},
         {40, 30}},
        {"narrower than any: a row each",
         {{30, 10}, {40, 10}, {20, 10}},
         10,
         {{{0}, 30, 10}, {{1}, 40, 10}, {{2}, 20, 10}},
         {40, 46}},
        {"a wide item alone between others",
         {{20, 10}, {120, 18}, {20, 10}},
         100,
         {{{0}, 20, 10}, {{1}, 120, 18}, {{2}, 20, 10}},
         {120, 54}},
        {"rows as tall as their tallest",
         {{40, 10}, {40, 30}, {40, 12}},
         90,
         {{{0, 1}, 88, 30}, {{2}, 40, 12}},
         {88, 50}},
    };
    for (const Case& c : cases) {
        const Rows rows = FlowRow::rows(c.sizes, c.width, 8);
        EXPECT_EQ(rows, c.rows) << c.what;
        EXPECT_EQ(FlowRow::measure(rows, 8), c.measured) << c.what;
    }
}

// The application base is constructed before the test body runs, as widgets need a QApplication.
class FlowRowLayout : public ::testing::Test, protected testsupport::WidgetApplication {};

TEST_F(FlowRowLayout, PlacesRowsFromTheLeftEdgeHangingFromTheirTops) {
    QWidget holder;
    auto* row = new FlowRow(8, &holder);
    std::vector<QPushButton*> buttons;
    for (int height : {20, 40, 20}) {
        auto* button = new QPushButton(&holder);
        button->setFixedSize(50, height);
        row->addWidget(button);
        buttons.push_back(button);
    }
    // Setting the geometry directly lays out the items without showing the holder. Two buttons
    // take 50 + 8 + 50 = 108 of 110, and a third would need 166, so it wraps to y = 7 + 40 + 8 =
    // 55.
    row->setGeometry(QRect(5, 7, 110, 200));
    EXPECT_EQ(buttons[0]->geometry(), QRect(5, 7, 50, 20));
    EXPECT_EQ(buttons[1]->geometry(), QRect(63, 7, 50, 40));
    // Below the tallest of the first row, plus the spacing.
    EXPECT_EQ(buttons[2]->geometry(), QRect(5, 55, 50, 20));
    // The height counts from the layout's own top, without the offset of 7: 40 + 8 + 20 = 68.
    EXPECT_EQ(row->heightForWidth(110), 68);
}

}  // namespace
