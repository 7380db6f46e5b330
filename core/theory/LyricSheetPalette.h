#pragma once

#include "core/theory/RGBColor.h"

namespace cadrillo::LyricSheetPalette {

// A warm white.
const RGBColor& paper();
// The theme accent made readable on the paper.
const RGBColor& accent();

}  // namespace cadrillo::LyricSheetPalette
