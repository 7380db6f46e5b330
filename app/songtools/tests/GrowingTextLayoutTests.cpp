/*
 * Checks the text and height arithmetic behind a text field that grows with its content.
 */
#include <gtest/gtest.h>

#include "app/songtools/GrowingTextLayout.h"

namespace cadrillo {
namespace {

TEST(GrowingTextLayout, TheMirrorHasOneLineMoreThanTheText) {
    EXPECT_EQ(GrowingTextLayout::mirrorText(""), " ");
    EXPECT_EQ(GrowingTextLayout::mirrorText("la"), "la\n");
    EXPECT_EQ(GrowingTextLayout::mirrorText("la\nla"), "la\nla\n");
}

// The insets add 16 to the lines, so three lines of 17 give 67; zero lines count as one.
TEST(GrowingTextLayout, TheHeightIsTheMirrorsLinesAndInsetsButNeverUnderTheMinimum) {
    EXPECT_EQ(GrowingTextLayout::growingHeight(1, 17, 0), 17 + 16);
    EXPECT_EQ(GrowingTextLayout::growingHeight(3, 17, 0), 3 * 17 + 16);
    EXPECT_EQ(GrowingTextLayout::growingHeight(1, 17, 80), 80);
    EXPECT_EQ(GrowingTextLayout::growingHeight(0, 17, 0), 17 + 16);
}

}  // namespace
}  // namespace cadrillo
