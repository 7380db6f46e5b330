#pragma once

// A text on an engraved score page. Widths are estimated from the number of characters
// the user sees, never measured with a font, so the engraving needs no text measurer.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/score/ScoreTexts.h"

namespace cadrillo {

struct ScoreText {
    enum class Kind { chord, lyric, rehearsal, tempo, staffText, instrument };

    Kind kind = Kind::chord;
    std::string text;
    double x = 0;  // staff spaces from the page's left edge
    double y = 0;  // staff spaces down from the page's top edge
    bool centred = false;

    struct Width {
        double width = 0;  // staff spaces
        double ratio = 0;  // average character width as a fraction of the kind's size

        friend bool operator==(const Width&, const Width&) = default;
    };

    // Characters (grapheme clusters) x the kind's size x its ratio.
    static Width width(std::string_view text, Kind kind);

    // The lyrics by staff and verse, under "<staff> <verse>", each line in list order.
    static std::map<std::string, std::vector<LyricMark>> lyricLines(
        const std::vector<LyricMark>& lyrics);

    friend bool operator==(const ScoreText&, const ScoreText&) = default;
};

// The nominal text size of a kind in staff spaces.
double size(ScoreText::Kind kind);

}  // namespace cadrillo
