#pragma once

// The colours of the printed lyric sheets, shared by every place that draws one so that
// all of them show the same page.

#include "core/theory/RGBColor.h"

namespace cadrillo::LyricSheetPalette {

// A warm white.
const RGBColor& paper();
// The theme accent made readable on the paper.
const RGBColor& accent();

}  // namespace cadrillo::LyricSheetPalette
