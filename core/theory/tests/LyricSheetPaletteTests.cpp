#include <gtest/gtest.h>

#include <cmath>

#include "core/theory/ArtPalette.h"
#include "core/theory/LyricSheetPalette.h"

using namespace cadrillo;

TEST(LyricSheetPalette, PaperAndReadableAccent) {
    EXPECT_EQ(LyricSheetPalette::paper(), (RGBColor{1, 253.0 / 255, 248.0 / 255}));
    const RGBColor& accent = LyricSheetPalette::accent();
    EXPECT_GE(RGBColor::contrastRatio(accent, LyricSheetPalette::paper()), 4.5);
    // Still the theme's green, only darker.
    EXPECT_GT(accent.green, accent.red);
    EXPECT_GT(accent.green, accent.blue);
    EXPECT_LT(accent.green, RGBColor::themeAccent().green);
}

TEST(ArtPalette, AccentColor) {
    const RGBColor white{1, 1, 1}, black{0, 0, 0};
    // Greys and dark pixels never vote.
    EXPECT_EQ(ArtPalette::accentColor({{0.5, 0.5, 0.5}, {0.1, 0, 0}}, white, 3), std::nullopt);
    EXPECT_EQ(ArtPalette::accentColor({}, white, 3), std::nullopt);
    // One vivid pixel among many greys is too weak a bin.
    std::vector<RGBColor> mostlyGrey(100, RGBColor{0.5, 0.5, 0.5});
    mostlyGrey.push_back({0.3, 0.1, 0.1});
    EXPECT_EQ(ArtPalette::accentColor(mostlyGrey, white, 3), std::nullopt);

    // On a dark background the colour is brightened to full and lightened toward white.
    const auto onDark = ArtPalette::accentColor({{0.4, 0.0, 0.0}, {0.5, 0.05, 0.0}}, black, 4.5);
    ASSERT_TRUE(onDark);
    EXPECT_NEAR(onDark->red, 1.0, 1e-9);
    EXPECT_GE(RGBColor::contrastRatio(*onDark, black), 4.5);

    // On a light background an already readable colour stays as it is.
    const auto blue = ArtPalette::accentColor({{0, 0, 0.6}}, white, 4.5);
    ASSERT_TRUE(blue);
    EXPECT_NEAR(blue->blue, 0.6, 1e-9);
    EXPECT_NEAR(blue->red, 0, 1e-9);

    // The moves stop after 20 steps even when the contrast is never reached.
    const auto capped = ArtPalette::accentColor({{1, 1, 0}}, white, 21);
    ASSERT_TRUE(capped);
    EXPECT_NEAR(capped->red, std::pow(0.9, 20), 1e-9);
}
