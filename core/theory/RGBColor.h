#pragma once

namespace cadrillo {

// A colour as three channels, each in 0 to 1.
struct RGBColor {
    double red = 0;
    double green = 0;
    double blue = 0;

    // The accent of the tinted theme.
    static const RGBColor& themeAccent();
    // The dark ground of the tinted theme, against which cover-art accents must read.
    static const RGBColor& themeBackground();

    // Relative luminance of the sRGB colour (0 black to 1 white).
    double luminance() const;
    // Contrast ratio of two colours, 1 to 21.
    static double contrastRatio(const RGBColor& a, const RGBColor& b);

    friend bool operator==(const RGBColor&, const RGBColor&) = default;
};

}  // namespace cadrillo
