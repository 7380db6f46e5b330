#pragma once

// Core layout measures text through this interface so it stays free of any user-interface
// toolkit; the application answers it with its font metrics, tests with fixed widths. Any
// layout that sets text (lyric sheets, scores, tabs) names the face it sets it in.

#include <string>
#include <string_view>

namespace cadrillo {

// A face to set text in: a font family as the application's font database knows it, a
// size in points, and its weight and slant.
struct TextFace {
    std::string family;
    double size = 12;
    bool bold = false;
    bool italic = false;

    friend bool operator==(const TextFace&, const TextFace&) = default;
};

class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;
    // The advance width, in points, of a UTF-8 text set in the face.
    virtual double width(std::string_view text, const TextFace& face) const = 0;
};

}  // namespace cadrillo
