/*
 * Builds both sheet colours on first use and keeps them; the accent is worked out against the
 * paper, or stays the theme accent if none results.
 */
#include "core/theory/LyricSheetPalette.h"

#include "core/theory/ArtPalette.h"

namespace cadrillo::LyricSheetPalette {

const RGBColor& paper() {
    static const RGBColor color{1.0, 253.0 / 255, 248.0 / 255};
    return color;
}

const RGBColor& accent() {
    static const RGBColor color = ArtPalette::accentColor({RGBColor::themeAccent()}, paper(), 4.5)
                                      .value_or(RGBColor::themeAccent());
    return color;
}

}  // namespace cadrillo::LyricSheetPalette
