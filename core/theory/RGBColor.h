#pragma once

// A colour as three sRGB channels, nominally 0 to 1; nothing here clamps them.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace cadrillo {

struct RGBColor {
    double red = 0;
    double green = 0;
    double blue = 0;

    // From 0xRRGGBB; bits above the 24 colour bits are ignored.
    static RGBColor fromHex(std::uint64_t rgb);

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
    // The stage colours of writing, demo and mixing.
    static const RGBColor& themeYellow();
    static const RGBColor& themeOrange();
    static const RGBColor& themeSky();

    // Relative luminance of the sRGB colour (0 black to 1 white).
    double luminance() const;
    // Contrast ratio of two colours, 1 to 21.
    static double contrastRatio(const RGBColor& a, const RGBColor& b);
    double contrast(const RGBColor& other) const { return contrastRatio(*this, other); }
    // Each channel moved by `amount` of the way to the other's: 0 gives this, 1 the
    // other; beyond those the line goes on.
    RGBColor mixed(const RGBColor& other, double amount) const;

    friend bool operator==(const RGBColor&, const RGBColor&) = default;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::RGBColor> {
    std::size_t operator()(const cadrillo::RGBColor& color) const noexcept;
};
