#pragma once

// Where things stand on the multitrack timeline, in points: 26 a quarter note, x = 0 at
// quarter 0, y = 0 at the top of the 24-point ruler, then one 60-point row and a 1-point
// divider per lane.

#include <cstdint>
#include <optional>

#include <QRectF>

#include "core/model/TimeSignature.h"
#include "core/model/TimeUnits.h"
#include "core/multitrack/DAWClip.h"
#include "core/multitrack/DAWClipActions.h"
#include "core/multitrack/DAWSession.h"

namespace cadrillo::DAWTimelineGeometry {

inline constexpr double pointsPerQuarter = 26;
inline constexpr double rulerHeight = 24;
inline constexpr double rowHeight = 60;
inline constexpr double laneHeight = 61;
inline constexpr double regionTop = 8;
inline constexpr double regionHeight = 44;
inline constexpr double minRegionWidth = 6;
inline constexpr double headerWidth = 230;
inline constexpr double anchorQuarters = 32;
// A press becomes a drag once the pointer has gone this far.
inline constexpr double dragStart = 3;
inline constexpr int maxWaveColumns = 16'384;

// The largest end of a clip's last repeat; 0 without clips.
QuarterNotes sessionEnd(const DAWSession& session);
// The end rounded up to whole bars, at least 8 bars, and 4 empty bars after it.
QuarterNotes shownQuarters(const DAWSession& session);
double timelineWidth(QuarterNotes shown);
// One anchor per 32 quarter notes, the last one partly past the end.
std::int64_t anchorCount(QuarterNotes shown);
double laneTop(std::int64_t lane);
double timelineHeight(std::int64_t lanes);
// The lane row under y; none over the ruler or below the last lane.
std::optional<std::int64_t> laneAt(double y, std::int64_t lanes);
std::optional<std::int64_t> laneIndex(const DAWSession& session, const UUID& lane);
// The frame of a clip in its row: every repeat, at least 6 points wide.
QRectF regionFrame(const DAWClip& clip, std::int64_t lane, double shift = 0);
double regionWidth(const DAWClip& clip);
// The clip with a drag's fields applied, apart from its lane: a move to another lane is
// drawn as a shift of whole rows.
DAWClip shownClip(const DAWClip& clip, const DAWClipFields& fields);
double crossLaneShift(const DAWSession& session, const DAWClip& clip, const DAWClipFields& fields);
// What a press at (x, y) of the timeline does to the clip, from its first pass.
DAWClipDrag::Kind pressKind(const DAWSession& session, const DAWClip& clip, double x, double y);
// The start position a click on the ruler asks for: the nearest beat.
QuarterNotes rulerPosition(double x, TimeSignature meter);
// -1 while stopped, else the 32-quarter block the playhead is in.
std::int64_t followKey(bool playing, QuarterNotes position);
// Where the timeline scrolls for a follow key.
double followScroll(std::int64_t key);
// Waveform columns for a surface this wide: one per device pixel, 1 to 16,384.
std::int64_t waveColumns(double width, double scale);

}  // namespace cadrillo::DAWTimelineGeometry
