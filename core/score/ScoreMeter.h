#pragma once

// The score's arithmetic of a meter, in score ticks (48 a quarter, 192 a whole note).
// A beat count or unit of 0 or less counts as 1.

#include <cstdint>
#include <optional>

#include "core/model/TimeSignature.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

// 6/8, 9/8 and 12/8 only: their beat is a dotted quarter.
bool isCompoundMeter(std::int64_t beats, std::int64_t unit);
bool isCompoundMeter(const TimeSignature& meter);

// 72 in a compound meter, else 192 / unit (integer division; 0 for a unit above 192).
ScoreTicks ticksPerBeat(std::int64_t beats, std::int64_t unit);
ScoreTicks ticksPerBeat(const TimeSignature& meter);

// beats x 192 / unit, integer division.
ScoreTicks barTicks(std::int64_t beats, std::int64_t unit);
ScoreTicks barTicks(const TimeSignature& meter);

// The middle of the bar when the bar holds an even number of beats (at least 2; a
// compound meter counts its dotted quarters), else none.
std::optional<ScoreTicks> halfBarTicks(std::int64_t beats, std::int64_t unit);
std::optional<ScoreTicks> halfBarTicks(const TimeSignature& meter);

}  // namespace cadrillo
