#pragma once

// The colour work on cover art that needs no image library: picking the accent of a
// picture from its sampled pixels. Decoding and sampling images belong to the app.

#include <optional>
#include <vector>

#include "core/theory/RGBColor.h"

namespace cadrillo::ArtPalette {

// The dominant vivid colour of the pixels, made vivid enough and moved toward white (on a
// dark background) or black (on a light one) until it reads against the background, at
// most 20 moves; none when no hue carries 2 % of the pixels' weight.
std::optional<RGBColor> accentColor(const std::vector<RGBColor>& pixels, const RGBColor& background,
                                    double minimumContrast);

// The hue bin (0 to 11, twelve equal slices of the hue circle from red) that votes for
// a pixel's colour.
int hueBin(const RGBColor& color);

// The colour with its saturation raised to at least 0.75 and, on a dark background, its
// value to 1; the hue kept. A colour with no value stays as it is.
RGBColor vivid(const RGBColor& color, bool darkBackground);

}  // namespace cadrillo::ArtPalette
