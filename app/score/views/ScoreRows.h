#pragma once

// An engraved page cut into one row per system, so views stack and draw the rows one by
// one (only those that come into view) and printing puts a sheet's rows on a page. Rows
// tile the page from its top to its height: a boundary is the top of the lower system,
// and the first row also holds what lies above the first system (the title).

#include <cstdint>
#include <vector>

#include "core/score/ScorePage.h"

namespace cadrillo {

struct ScoreRows {
    struct Row {
        std::int64_t id = 0;  // the system's index on the page
        double top = 0;       // staff spaces from the page's top
        double bottom = 0;
        // The page's elements that belong to the row, still in page coordinates.
        std::vector<ScoreGlyph> glyphs;
        std::vector<ScoreLine> lines;
        std::vector<ScoreBeam> beams;
        std::vector<ScoreTie> ties;
        std::vector<ScoreWedge> wedges;
        std::vector<ScoreSlur> slurs;
        std::vector<ScoreText> texts;

        friend bool operator==(const Row&, const Row&) = default;
    };

    ScoreRows() = default;
    // Each element goes to the row with the highest id whose top is at or above its key
    // (its top: a line's and a slur's upper end, a beam's first end, a text's top), and
    // to the first row when the key lies above the page. A page without systems has no
    // rows, so nothing of it is drawn.
    explicit ScoreRows(ScorePage page);

    ScorePage page;
    std::vector<Row> rows;

    friend bool operator==(const ScoreRows&, const ScoreRows&) = default;
};

}  // namespace cadrillo
