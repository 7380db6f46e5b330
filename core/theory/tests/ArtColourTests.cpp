/*
 * Checks colour arithmetic, the choice of an accent colour from cover pixels, and the geometry of
 * a square crop, against values worked out by hand. The accent tests build on the colour ones: a
 * pixel list is sorted into hue bins, a strong enough bin gives a colour, and that colour is moved
 * until its contrast with the background suffices. The crop test runs as one sequence on a single
 * object, so its pans and zooms depend on the state left by the steps before them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/theory/ArtPalette.h"
#include "core/theory/RGBColor.h"
#include "core/theory/SquareCrop.h"

using namespace cadrillo;

namespace {

void expectColor(const RGBColor& actual, const RGBColor& expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.red, expected.red, tolerance);
    EXPECT_NEAR(actual.green, expected.green, tolerance);
    EXPECT_NEAR(actual.blue, expected.blue, tolerance);
}

// Equal channels mean saturation 0, so grey can fill up a pixel list without giving weight to a
// hue.
const RGBColor grey{0.5, 0.5, 0.5};

}  // namespace

TEST(RGBColor, PaletteAndHexValues) {
    EXPECT_EQ(RGBColor::fromHex(0x39FF14), RGBColor::themeAccent());
    // Bits above the 24 colour bits are ignored.
    EXPECT_EQ(RGBColor::fromHex(0x1051105), RGBColor::themeBackground());
    // 0x1051105 without its upper bits is 0x051105, so the red byte is 5.
    EXPECT_EQ(RGBColor::themeBackground().red, 5.0 / 255);
    EXPECT_EQ(RGBColor::fromHex(0x0B1C0B), RGBColor::themeSurface());
    EXPECT_EQ(RGBColor::fromHex(0xE4EFE2), RGBColor::themeInk());
    EXPECT_EQ(RGBColor::fromHex(0x7F977E), RGBColor::themeMutedInk());
    EXPECT_EQ(RGBColor::fromHex(0xFF453A), RGBColor::themeWarning());
    EXPECT_EQ(RGBColor::fromHex(0xF2D94E), RGBColor::themeYellow());
    EXPECT_EQ(RGBColor::fromHex(0xFF9F43), RGBColor::themeOrange());
    EXPECT_EQ(RGBColor::fromHex(0x4FD8FF), RGBColor::themeSky());
}

TEST(RGBColor, LuminanceContrastAndMixing) {
    const RGBColor black{0, 0, 0}, white{1, 1, 1};
    EXPECT_EQ(black.luminance(), 0);
    EXPECT_DOUBLE_EQ(white.luminance(), 1);
    // Contrast is (lighter + 0.05) / (darker + 0.05), so white on black gives 1.05 / 0.05 = 21,
    // the largest value possible for channels from 0 to 1.
    EXPECT_DOUBLE_EQ(black.contrast(white), 21);
    EXPECT_DOUBLE_EQ(RGBColor::themeAccent().contrast(RGBColor::themeAccent()), 1);
    EXPECT_EQ(RGBColor::themeAccent().contrast(RGBColor::themeBackground()),
              RGBColor::themeBackground().contrast(RGBColor::themeAccent()));
    // The threshold is 0.03928: a channel right on it is divided, not raised.
    EXPECT_DOUBLE_EQ((RGBColor{0.03928, 0.03928, 0.03928}).luminance(), 0.03928 / 12.92);

    EXPECT_EQ(black.mixed(white, 0.5), (RGBColor{0.5, 0.5, 0.5}));
    EXPECT_EQ(black.mixed(white, 0), black);
    // The amount is not clamped: 0 + 2 * (1 - 0) gives 2, outside the normal channel range.
    EXPECT_EQ(black.mixed(white, 2), (RGBColor{2, 2, 2}));

    EXPECT_EQ((RGBColor{0.0, 1, 1}), (RGBColor{-0.0, 1, 1}));
    // The two zeros compare equal but differ in their bits, so a hash over the raw bits would
    // break the rule that equal keys hash alike.
    EXPECT_EQ(std::hash<RGBColor>{}({0.0, 1, 1}), std::hash<RGBColor>{}({-0.0, 1, 1}));
}

TEST(ArtPalette, HueBins) {
    struct Case {
        RGBColor color;
        int bin;
    };
    // Twelve bins of 30 degrees, cut off rather than rounded: the last case has a hue of about
    // 359.4 degrees, which is bin 11 and not back in bin 0.
    for (const Case& c : std::vector<Case>{{{1, 0, 0}, 0},
                                           {{1, 1, 0}, 2},  // red wins the tie
                                           {{0, 1, 0}, 4},
                                           {{0, 1, 1}, 6},  // green wins over blue
                                           {{0, 0, 1}, 8},
                                           {{1, 0, 1}, 10},
                                           {{1, 0, 0.01}, 11}})
        EXPECT_EQ(ArtPalette::hueBin(c.color), c.bin)
            << c.color.red << " " << c.color.green << " " << c.color.blue;
}

TEST(ArtPalette, PicksNoAccentWithoutAStrongHue) {
    const RGBColor& ground = RGBColor::themeBackground();
    EXPECT_EQ(ArtPalette::accentColor({}, ground, 4.5), std::nullopt);
    EXPECT_EQ(ArtPalette::accentColor(std::vector<RGBColor>(576, grey), ground, 4.5), std::nullopt);
    // The limits for value and saturation are exclusive, so pixels right on them count for
    // nothing, however many there are.
    EXPECT_EQ(ArtPalette::accentColor(std::vector<RGBColor>(576, {0.2, 0, 0}), ground, 4.5),
              std::nullopt)
        << "a value of exactly 0.2 is too dark";
    // Value 1, saturation exactly 0.35.
    EXPECT_EQ(ArtPalette::accentColor(std::vector<RGBColor>(576, {1, 0.65, 0.65}), ground, 4.5),
              std::nullopt);

    // 2 % of 576 pixels is a weight of 11.52.
    std::vector<RGBColor> pixels(576, grey);
    // Eleven pure red pixels stay below 11.52; turning the pixel at index 11 red as well makes
    // twelve, which is enough.
    std::fill_n(pixels.begin(), 11, RGBColor{1, 0, 0});
    EXPECT_EQ(ArtPalette::accentColor(pixels, ground, 4.5), std::nullopt);
    pixels[11] = {1, 0, 0};
    const auto red = ArtPalette::accentColor(pixels, ground, 4.5);
    ASSERT_TRUE(red);
    EXPECT_EQ(*red, (RGBColor{1, 0, 0}));
}

TEST(ArtPalette, AccentsAgainstTheirBackgrounds) {
    struct Case {
        const char* name;
        std::vector<RGBColor> pixels;
        RGBColor background;
        double minimum;
        RGBColor expected;
    };
    const RGBColor& ground = RGBColor::themeBackground();
    const RGBColor white{1, 1, 1};
    std::vector<RGBColor> redAndGreen(288, RGBColor{1, 0, 0});
    redAndGreen.resize(576, RGBColor{0, 1, 0});
    // A single pixel is its whole list, so it passes the 2 % share. A move covers a tenth of the
    // way to white or black: blue ends at 1 - 0.9^5 = 0.40951, yellow at 0.9^7 = 0.4782969. Dull
    // red is first scaled by 2 so that its largest channel is 1. A minimum of 22 is beyond the
    // possible 21, so that case shows the search stopping.
    const std::vector<Case> cases{
        {"red reads as it is (contrast 4.82)", {{1, 0, 0}}, ground, 4.5, {1, 0, 0}},
        {"green", {{0, 1, 0}}, ground, 4.5, {0, 1, 0}},
        {"blue moves five times to white", {{0, 0, 1}}, ground, 4.5, {0.40951, 0.40951, 1}},
        {"dull red is made vivid", {{0.5, 0.1, 0.1}}, ground, 4.5, {1, 0.2, 0.2}},
        {"yellow on white darkens seven times", {{1, 1, 0}}, white, 4.5, {0.4782969, 0.4782969, 0}},
        {"a tie goes to the lower bin", redAndGreen, ground, 4.5, {1, 0, 0}},
        {"twenty moves at most", {{1, 1, 0}}, white, 22, {std::pow(0.9, 20), std::pow(0.9, 20), 0}},
    };
    for (const Case& c : cases) {
        // Names the case in failures reported from inside expectColor.
        SCOPED_TRACE(c.name);
        const auto accent = ArtPalette::accentColor(c.pixels, c.background, c.minimum);
        ASSERT_TRUE(accent);
        expectColor(*accent, c.expected);
    }
    EXPECT_NEAR((RGBColor{0.40951, 0.40951, 1}).contrast(ground), 4.62, 0.01);
}

TEST(SquareCrop, StartsInTheMiddleAndStaysInside) {
    SquareCrop crop(400, 300);
    EXPECT_EQ(crop.zoom, 1);
    EXPECT_EQ(crop.center(), (SquareCrop::Point{200, 150}));
    EXPECT_EQ(crop.side(), 300);
    EXPECT_EQ(crop.rect(), (SquareCrop::Rect{50, 0, 300}));

    // The centre stays half a side from the edges: 200 + 500 is cut to 400 - 150 = 250, and the
    // left edge is then 250 - 150 = 100.
    crop.pan(500, 0);
    EXPECT_EQ(crop.centerX, 250);
    EXPECT_EQ(crop.rect().x, 100);
    // At zoom 1 the side equals the image height, so the vertical centre has no room and stays at
    // 150.
    crop.pan(-1000, -1000);
    EXPECT_EQ(crop.center(), (SquareCrop::Point{150, 150}));

    crop.setZoom(2);
    EXPECT_EQ(crop.side(), 150);
    for (auto [dx, dy] : {std::pair{1000.0, 1000.0}, std::pair{-1000.0, -1000.0}}) {
        crop.pan(dx, dy);
        EXPECT_GE(crop.centerX, 75);
        EXPECT_LE(crop.centerX, 325);
        EXPECT_GE(crop.centerY, 75);
        EXPECT_LE(crop.centerY, 225);
    }

    crop.setZoom(0.5);
    EXPECT_EQ(crop.zoom, 1);
    crop.setZoom(20);
    EXPECT_EQ(crop.zoom, 8);

    const SquareCrop empty(0, 0);
    EXPECT_EQ(empty.width, 1);
    EXPECT_EQ(empty.height, 1);
    EXPECT_EQ(empty.center(), (SquareCrop::Point{0.5, 0.5}));

    // Zoom has to be limited before the centre, whose range depends on the side: 30 becomes 8, the
    // side is 600 / 8 = 75, and the centre is held 37.5 from the left and bottom edges.
    const SquareCrop clamped(1000, 600, 30, -5, 5000);
    EXPECT_EQ(clamped.zoom, 8);
    EXPECT_EQ(clamped.side(), 75);
    EXPECT_EQ(clamped.center(), (SquareCrop::Point{37.5, 562.5}));
    EXPECT_EQ(std::hash<SquareCrop>{}(clamped), std::hash<SquareCrop>{}(clamped));

    EXPECT_TRUE(SquareCrop::isSquare(1000, 1001));
    EXPECT_FALSE(SquareCrop::isSquare(1000, 1002));
}
