#pragma once

// A tab as a plain-text (ASCII) tab to paste into messages: a title line, then systems
// of a few measures with one dash-filled line per string, frets and rhythm spacing only.

#include <cstdint>
#include <string>

#include "core/tabs/TabPart.h"

namespace cadrillo::TabText {

// Fewer than one measure a line counts as one. A part without strings gives the title
// line alone.
std::string text(const TabPart& part, std::int64_t measuresPerLine);

}  // namespace cadrillo::TabText
