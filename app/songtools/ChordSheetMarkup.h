#pragma once

// The chord text as the marked chord sheet shows it: per line, the key-change marker of
// its margin, the stretches (in characters, as the chord sheet counts them) of the
// chords outside their key, and the help that explains each of those chords. Worked
// out afresh from the text each time; nothing is kept.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/theory/KeyFinder.h"

namespace cadrillo {

struct ChordSheetMarkup {
    struct Line {
        // An empty line reads as one space, so it keeps a line's height.
        std::string text;
        std::string marker;
        // Half-open ranges of characters to tint.
        std::vector<std::pair<int, int>> tinted;
        // "Chord: explanation" per outside chord, one a line.
        std::string help;
        friend bool operator==(const Line&, const Line&) = default;
    };

    std::vector<Line> lines;

    static ChordSheetMarkup of(std::string_view text);
    // The outside chords by the line of their chord, in the analysis' order; chords
    // whose index lies outside the sheet are passed over.
    static std::map<int, std::vector<OutsideChord>> outsideChordsByLine(
        const ChordSheet& sheet, const std::vector<OutsideChord>& outside);
};

}  // namespace cadrillo
