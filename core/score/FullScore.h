#pragma once

// All parts of a song stacked into one score, measure by measure, and the names written
// before each part's staves.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/score/InstrumentRange.h"
#include "core/score/KeySignature.h"
#include "core/score/ScoreClef.h"
#include "core/score/ScoreMarks.h"
#include "core/score/ScoreReading.h"
#include "core/score/ScoreSpelling.h"
#include "core/score/ScoreStaffSetup.h"
#include "core/score/ScoreTexts.h"

namespace cadrillo::FullScore {

// One part, already read on its own.
struct Part {
    std::string name;  // as the user gave it
    std::vector<std::vector<ScoreMeasure>> staves;
    ScoreClef clef = ScoreClef::treble;
    KeySignature key;       // written
    int transposition = 0;  // sounding to written, without the clef's octave
    std::vector<ScoreSpelling> spellings;
    ScoreMarks marks;
    ScoreTexts texts;
    std::optional<InstrumentRange> range;

    friend bool operator==(const Part&, const Part&) = default;
};

struct Combined {
    std::vector<std::vector<ScoreMeasure>> staves;  // part by part, in clef order
    std::vector<ScoreStaffSetup> setups;            // one per staff
    ScoreMarks marks;                               // staves renumbered
    ScoreTexts texts;                               // merged and sorted

    friend bool operator==(const Combined&, const Combined&) = default;
};

// Lower-case instrument words and their abbreviations ("trumpet" "Tpt.").
const std::map<std::string, std::string>& abbreviations();

Combined combine(const std::vector<Part>& parts, std::int64_t beats, std::int64_t unit);
// The name cut at " from " and shortened to 18 characters ("Bass from Take 3" "Bass").
std::string displayName(std::string_view name);
// The abbreviation written on later systems ("Lead Guitar 2" "L. Gtr. 2").
std::string shortName(std::string_view name);

}  // namespace cadrillo::FullScore
