#pragma once

// Split, duplicate, copy and paste of clips as edit lists.

#include <functional>
#include <utility>
#include <vector>

#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"
#include "core/multitrack/DAWClip.h"
#include "core/multitrack/DAWEdit.h"
#include "core/multitrack/DAWSession.h"

namespace cadrillo {

namespace DAWClipActions {

// One copied clip: the clip is pasted by duplicating it, so one that has left the session
// can no longer be pasted.
struct Copied {
    UUID id;
    UUID lane;        // the clip's lane when it was copied
    QuarterNotes at;  // its start after the earliest start of the clips copied together

    friend bool operator==(const Copied&, const Copied&) = default;
};

using MakeID = std::function<UUID()>;

// A splitClip for every clip whose first pass holds `at` strictly inside; one new id each.
std::vector<DAWEdit> split(const std::vector<DAWClip>& clips, const MakeID& makeID,
                           QuarterNotes at);
// A copy of each clip right after its last repeat, on its lane; the new ids in input order.
std::pair<std::vector<DAWEdit>, std::vector<UUID>> duplicate(const std::vector<DAWClip>& clips,
                                                             const MakeID& makeID);
std::vector<Copied> copy(const std::vector<DAWClip>& clips);
// The records whose clip and lane are both still in the session.
std::vector<Copied> pasteable(const std::vector<Copied>& copied, const DAWSession& session);
// The copies with their spacing, the earliest at `at`, each on the lane it was copied from.
std::pair<std::vector<DAWEdit>, std::vector<UUID>> paste(const std::vector<Copied>& copied,
                                                         const MakeID& makeID, QuarterNotes at);

}  // namespace DAWClipActions

// The arithmetic of dragging a clip on the timeline: what a drag does, and the clip fields
// of the one setClip edit it ends in. `by` is the drag distance in quarter notes; `step`
// the snap step, 0 for none.
namespace DAWClipDrag {

enum class Kind { move, trimLeft, trimRight, loop };

// The shortest length a trim leaves without a snap step.
inline constexpr double minLength = 0.25;
inline constexpr std::int64_t maxLoops = 999;
// The width of the grab zones at a clip's edges, in points.
inline constexpr double edge = 8;

// From where the drag began in the clip's first pass (points from its left and top edges)
// and that pass's width and height.
Kind kind(double x, double y, double width, double height);
// Only start.
DAWClipFields move(const DAWClip& clip, QuarterNotes by, QuarterNotes step);
// Start, length and offset: the right edge stays.
DAWClipFields trimLeft(const DAWClip& clip, QuarterNotes by, QuarterNotes step);
// Only length.
DAWClipFields trimRight(const DAWClip& clip, QuarterNotes by, QuarterNotes step,
                        QuarterNotes maxLength);
// Only loops.
DAWClipFields loop(const DAWClip& clip, QuarterNotes by);
// The audio left in the take after the clip's offset, at least 0.25; infinite when the
// take's length is not known.
QuarterNotes maxLength(const DAWClip& clip, Seconds seconds, Seconds fileStart, QuarterTempo bpm);

}  // namespace DAWClipDrag

}  // namespace cadrillo
