#pragma once

// What the engraving needs of one staff.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/score/InstrumentRange.h"
#include "core/score/KeySignature.h"
#include "core/score/ScoreClef.h"
#include "core/score/ScoreSpelling.h"

namespace cadrillo {

struct ScoreStaffSetup {
    StaffClef clef = StaffClef::g;
    KeySignature key;
    int shift = 0;  // sounding to written pitch: transposition plus the clef's octave
    std::vector<ScoreSpelling> spellings;
    std::optional<std::string> name;       // written before the staff
    std::optional<std::string> shortName;  // written before it on later systems
    std::int64_t group = 0;                // staves of one part share their group
    std::optional<InstrumentRange> range;  // none: the notes are not checked

    friend bool operator==(const ScoreStaffSetup&, const ScoreStaffSetup&) = default;
};

}  // namespace cadrillo
