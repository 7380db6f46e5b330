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
    // The raised surfaces of the tinted theme, one step lighter than its ground.
    static const RGBColor& themeSurface();
    // The main text of the tinted theme.
    static const RGBColor& themeInk();
    // The secondary text of the tinted theme.
    static const RGBColor& themeMutedInk();
    // The warning red of both themes.
    static const RGBColor& themeWarning();

    // Relative luminance of the sRGB colour (0 black to 1 white).
    double luminance() const;
    // Contrast ratio of two colours, 1 to 21.
    static double contrastRatio(const RGBColor& a, const RGBColor& b);

    friend bool operator==(const RGBColor&, const RGBColor&) = default;
};

}  // namespace cadrillo
