#pragma once

// Reads a part's notes, mostly played live and off any grid, into notation. The notes
// are never changed; only how they are written is simplified.

#include <cstdint>
#include <vector>

#include "core/model/PartNote.h"
#include "core/model/TimeSignature.h"
#include "core/score/ScoreDetail.h"
#include "core/score/ScoreReading.h"

namespace cadrillo::ScoreReader {

// One note on the tick scale.
struct Raw {
    double start = 0;  // ticks
    double end = 0;    // ticks
    std::int64_t pitch = 0;
    std::int64_t index = 0;  // in the part's note list

    friend bool operator==(const Raw&, const Raw&) = default;
};

// A stretch of a staff between two chord starts.
struct Segment {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::vector<std::int64_t> pitches;  // ascending; empty for a rest
    std::vector<std::vector<std::int64_t>> sources;

    friend bool operator==(const Segment&, const Segment&) = default;
};

// The reading of the notes. With `singleStaff` every note goes on one staff and
// `splitPitch` is ignored; otherwise staff 0 holds the pitches from `splitPitch` up and
// staff 1 the rest. There are at least `bars` measures, and at least one.
ScoreReading read(const std::vector<PartNote>& notes, const TimeSignature& timeSignature,
                  std::int64_t bars, ScoreDetail detail, std::int64_t splitPitch, bool singleStaff);

// The staves of that reading only.
std::vector<std::vector<ScoreMeasure>> readStaves(const std::vector<PartNote>& notes,
                                                  const TimeSignature& timeSignature,
                                                  std::int64_t bars, ScoreDetail detail,
                                                  std::int64_t splitPitch, bool singleStaff);

}  // namespace cadrillo::ScoreReader
