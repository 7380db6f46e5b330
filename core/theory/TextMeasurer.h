#pragma once

// Core layout measures text through this interface so it stays free of any user-interface
// toolkit; the application answers it with its font metrics, tests with fixed widths.

#include <string_view>

namespace cadrillo {

// The faces a printable lyric sheet draws its texts in.
enum class LyricSheetFont {
    title,
    byline,
    details,
    section,
    chords,
    words,
    continued,
    diagramName
};

class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;
    // The advance width, in points, of a UTF-8 text set in the face.
    virtual double width(std::string_view text, LyricSheetFont font) const = 0;
};

}  // namespace cadrillo
