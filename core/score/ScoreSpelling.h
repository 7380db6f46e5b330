#pragma once

// A spelling the user chose for one note: the note's tick and pitch as stored in the
// part, and the letter (0 to 6, C to B) and alter (-2 to 2) to write it with.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/model/TimeUnits.h"
#include "core/score/SpelledPitch.h"

namespace cadrillo {

struct ScoreSpelling {
    ScoreTicks tick{0};
    std::int64_t pitch = 0;
    std::int64_t letter = 0;
    std::int64_t alter = 0;

    // The spelling of the written pitch, when its letter and alter still name that
    // pitch's class; none when it no longer fits (the score was transposed since).
    std::optional<SpelledPitch> fitting(std::int64_t writtenPitch) const;

    friend bool operator==(const ScoreSpelling&, const ScoreSpelling&) = default;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::ScoreSpelling> {
    std::size_t operator()(const cadrillo::ScoreSpelling& s) const noexcept {
        std::size_t h = std::hash<cadrillo::ScoreTicks>{}(s.tick);
        h = h * 31 + std::hash<std::int64_t>{}(s.pitch);
        h = h * 31 + std::hash<std::int64_t>{}(s.letter);
        return h * 31 + std::hash<std::int64_t>{}(s.alter);
    }
};
