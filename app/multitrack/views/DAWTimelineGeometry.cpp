/*
 * Converts between musical positions in quarter notes and points on the multitrack timeline, as
 * functions that keep no state of their own. Widths run from the session's end through the shown
 * length to points and anchors, while rows build on laneTop, so drawing and hit testing share the
 * same offsets. A drag preview comes from a changed copy of the clip plus a vertical shift, which
 * leaves the stored clip as it was.
 */
#include "app/multitrack/views/DAWTimelineGeometry.h"

#include <algorithm>
#include <cmath>

#include "core/multitrack/DAWGrid.h"

namespace cadrillo::DAWTimelineGeometry {

QuarterNotes sessionEnd(const DAWSession& session) {
    double end = 0;
    for (const auto& clip : session.clips)
        end = std::max(end,
                       clip.start.value() + clip.length.value() * static_cast<double>(clip.loops));
    return QuarterNotes{end};
}

QuarterNotes shownQuarters(const DAWSession& session) {
    // In 4/4 an end at quarter 33 gives ceil(33 / 4) = 9 bars, so 36 + 16 = 52 quarters are shown;
    // an empty session gives 32 + 16 = 48.
    const double perBar = DAWGrid::barQuarters(session.timeSignature).value();
    const double end = std::max(sessionEnd(session).value(), 8 * perBar);
    return QuarterNotes{perBar * std::ceil(end / perBar) + 4 * perBar};
}

double timelineWidth(QuarterNotes shown) {
    return shown.value() * pointsPerQuarter;
}

std::int64_t anchorCount(QuarterNotes shown) {
    return static_cast<std::int64_t>(std::ceil(shown.value() / anchorQuarters));
}

double laneTop(std::int64_t lane) {
    return rulerHeight + laneHeight * static_cast<double>(lane);
}

double timelineHeight(std::int64_t lanes) {
    return laneTop(lanes);
}

std::optional<std::int64_t> laneAt(double y, std::int64_t lanes) {
    // Floor rather than a plain cast: y = 23 gives row -1 and so no lane, where truncation would
    // give lane 0.
    const double row = std::floor((y - rulerHeight) / laneHeight);
    if (row < 0 || row >= static_cast<double>(lanes)) return std::nullopt;
    return static_cast<std::int64_t>(row);
}

std::optional<std::int64_t> laneIndex(const DAWSession& session, const UUID& lane) {
    for (std::size_t i = 0; i < session.lanes.size(); ++i)
        if (session.lanes[i].id == lane) return static_cast<std::int64_t>(i);
    return std::nullopt;
}

double regionWidth(const DAWClip& clip) {
    return std::max(clip.length.value() * static_cast<double>(clip.loops) * pointsPerQuarter,
                    minRegionWidth);
}

QRectF regionFrame(const DAWClip& clip, std::int64_t lane, double shift) {
    return {clip.start.value() * pointsPerQuarter, laneTop(lane) + regionTop + shift,
            regionWidth(clip), regionHeight};
}

DAWClip shownClip(const DAWClip& clip, const DAWClipFields& fields) {
    DAWClip shown = clip;
    if (fields.start) shown.start = *fields.start;
    if (fields.length) shown.length = *fields.length;
    if (fields.offset) shown.offset = *fields.offset;
    if (fields.loops) shown.loops = *fields.loops;
    return shown;
}

double crossLaneShift(const DAWSession& session, const DAWClip& clip, const DAWClipFields& fields) {
    if (!fields.lane) return 0;
    const auto to = laneIndex(session, *fields.lane);
    const auto from = laneIndex(session, clip.lane);
    if (!to || !from) return 0;
    // Negative for a move up: from lane 2 to lane 0 the shift is -122 points.
    return static_cast<double>(*to - *from) * laneHeight;
}

DAWClipDrag::Kind pressKind(const DAWSession& session, const DAWClip& clip, double x, double y) {
    const double inX = x - clip.start.value() * pointsPerQuarter;
    const double inY = y - laneTop(laneIndex(session, clip.lane).value_or(0)) - regionTop;
    // The width of one pass, without loops, so a press in a later repeat has an inX beyond it.
    const double width = std::max(clip.length.value() * pointsPerQuarter, minRegionWidth);
    return DAWClipDrag::kind(inX, inY, width, regionHeight);
}

QuarterNotes rulerPosition(double x, TimeSignature meter) {
    return DAWGrid::snap(QuarterNotes{std::max(x / pointsPerQuarter, 0.0)}, DAWSnap::beat, meter);
}

std::int64_t followKey(bool playing, QuarterNotes position) {
    if (!playing) return -1;
    return static_cast<std::int64_t>(std::trunc(position.value() / anchorQuarters));
}

// Key 2 covers quarters 64 up to 96 and scrolls to 2 * 32 * 26 = 1664 points; the stopped key -1
// gives 0.
double followScroll(std::int64_t key) {
    return static_cast<double>(std::max<std::int64_t>(key, 0)) * anchorQuarters * pointsPerQuarter;
}

std::int64_t waveColumns(double width, double scale) {
    const double columns = std::floor(width * scale);
    // Negated so that NaN also ends up as 1; the cap below comes before the cast to keep it in
    // range.
    if (!(columns >= 1)) return 1;
    return static_cast<std::int64_t>(std::min(columns, static_cast<double>(maxWaveColumns)));
}

}  // namespace cadrillo::DAWTimelineGeometry
