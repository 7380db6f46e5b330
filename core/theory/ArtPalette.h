#pragma once

#include <optional>
#include <vector>

#include "core/theory/RGBColor.h"

namespace cadrillo::ArtPalette {

// The dominant vivid colour of the pixels, made vivid enough and moved toward black or white
// until it reads against the background; none when the pixels hold no clear accent.
std::optional<RGBColor> accentColor(const std::vector<RGBColor>& pixels, const RGBColor& background,
                                    double minimumContrast);

}  // namespace cadrillo::ArtPalette
