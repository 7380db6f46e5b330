#pragma once

// The edits that add a lane with its first region, a lane playing a take, and a region.
// They write no clip file: applying an addClip makes a new clip's file.

#include <cstdint>

#include "core/model/Take.h"
#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"
#include "core/multitrack/DAWEdit.h"
#include "core/multitrack/DAWSession.h"

namespace cadrillo {

namespace DAWNewLane {

inline constexpr std::int64_t drummerBars = 8;
inline constexpr std::int64_t instrumentBars = 4;

// A Drummer lane when the kind is drummer, an instrument lane for any other kind; added
// last, with one region at 0.
DAWEdit edits(DAWLaneKind kind, const DAWSession& session, const UUID& laneID);
// An audio lane named after the take, playing it from its beginning.
DAWEdit takeLaneEdit(const Take& take, const DAWSession& session, const UUID& laneID,
                     Seconds seconds);
// An empty region at the bar line at or before `at`, on top of the session's clips.
DAWEdit clipEdit(const DAWLane& lane, const DAWSession& session, QuarterNotes at);

}  // namespace DAWNewLane

// The top above every clip of the session; 0 without clips.
std::int64_t topAbove(const DAWSession& session);
// Quarter notes of a recorded length at the session's tempo, to the nearest millionth
// (halves away from zero), at least 0.25; a length that is not finite gives 0.25.
QuarterNotes recordedQuarters(Seconds seconds, QuarterBPM bpm);

}  // namespace cadrillo
