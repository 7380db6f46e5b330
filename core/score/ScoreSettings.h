#pragma once

// Everything about a part's score that is not in its notes: the content of its score
// settings file.

#include <optional>
#include <string>
#include <vector>

#include "core/model/TimeUnits.h"
#include "core/score/ScoreClef.h"
#include "core/score/ScoreDetail.h"
#include "core/score/ScoreMarks.h"
#include "core/score/ScoreSpelling.h"
#include "core/score/ScoreTexts.h"

namespace cadrillo {

struct ScoreSettings {
    ScoreDetail detail = ScoreDetail::easy;
    std::optional<ScoreClef> clef;  // none: chosen automatically
    std::vector<ScoreSpelling> spellings;
    // A score instrument id; one no instrument has is kept as written.
    std::optional<std::string> instrument;
    std::vector<ScoreSpelling> concertSpellings;
    ScoreMarks marks;
    ScoreTexts texts;
    // The file's lines the reader did not recognise, trimmed, in file order.
    std::vector<std::string> unknownLines;

    // Every tick moved by `by` for notes that all moved so; what would land before the
    // part's start is dropped.
    ScoreSettings shifted(ScoreTicks by) const;

    friend bool operator==(const ScoreSettings&, const ScoreSettings&) = default;
};

}  // namespace cadrillo
