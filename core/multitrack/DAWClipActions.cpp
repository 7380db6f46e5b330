/*
 * Turns clip commands and mouse drags into edits without changing the session itself. The first
 * half returns lists of DAWEdit for split, duplicate and paste; copying stores just ids and
 * relative positions, so pasteable() should filter those records before paste() uses them. The
 * second half is drag arithmetic: kind() picks the gesture, and the matching function returns the
 * fields to set, computed from the clip as passed in plus the whole drag distance.
 */
#include "core/multitrack/DAWClipActions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cadrillo {

namespace DAWClipActions {

std::vector<DAWEdit> split(const std::vector<DAWClip>& clips, const MakeID& makeID,
                           QuarterNotes at) {
    std::vector<DAWEdit> edits;
    // Both comparisons are strict, so a cut at either edge makes no edit and no empty piece. Later
    // repeats are not looked at: a clip at 4 with length 4 and 2 loops splits at 6 but not at 10.
    for (const auto& clip : clips)
        if (clip.start < at && at < clip.start + clip.length)
            edits.push_back(DAWEdit::splitClip(clip.id, at, makeID()));
    return edits;
}

std::pair<std::vector<DAWEdit>, std::vector<UUID>> duplicate(const std::vector<DAWClip>& clips,
                                                             const MakeID& makeID) {
    std::vector<UUID> ids;
    for (std::size_t i = 0; i < clips.size(); ++i)
        ids.push_back(makeID());
    std::vector<DAWEdit> edits;
    // end() counts the repeats, so a clip at 4 with length 4 and 2 loops gets its copy at 12.
    for (std::size_t i = 0; i < clips.size(); ++i)
        edits.push_back(DAWEdit::duplicateClip(clips[i].id, ids[i], clips[i].end()));
    return {std::move(edits), std::move(ids)};
}

std::vector<Copied> copy(const std::vector<DAWClip>& clips) {
    // front() below needs at least one clip.
    if (clips.empty()) return {};
    // Positions are kept relative to the earliest start: clips at 6 and 4 are stored as 2 and 0,
    // in input order, and pasted at 20 they land at 22 and 20.
    QuarterNotes base = clips.front().start;
    for (const auto& c : clips)
        base = std::min(base, c.start);
    std::vector<Copied> out;
    for (const auto& c : clips)
        out.push_back({c.id, c.lane, c.start - base});
    return out;
}

std::vector<Copied> pasteable(const std::vector<Copied>& copied, const DAWSession& session) {
    std::vector<Copied> out;
    for (const auto& c : copied) {
        const bool clipThere = std::any_of(session.clips.begin(), session.clips.end(),
                                           [&](const DAWClip& x) { return x.id == c.id; });
        const bool laneThere = std::any_of(session.lanes.begin(), session.lanes.end(),
                                           [&](const DAWLane& l) { return l.id == c.lane; });
        if (clipThere && laneThere) out.push_back(c);
    }
    return out;
}

std::pair<std::vector<DAWEdit>, std::vector<UUID>> paste(const std::vector<Copied>& copied,
                                                         const MakeID& makeID, QuarterNotes at) {
    std::vector<UUID> ids;
    for (std::size_t i = 0; i < copied.size(); ++i)
        ids.push_back(makeID());
    std::vector<DAWEdit> edits;
    for (std::size_t i = 0; i < copied.size(); ++i)
        edits.push_back(
            DAWEdit::duplicateClip(copied[i].id, ids[i], at + copied[i].at, copied[i].lane));
    return {std::move(edits), std::move(ids)};
}

}  // namespace DAWClipActions

namespace DAWClipDrag {

namespace {

// To the nearest millionth of a quarter note.
double rounded(double v) {
    // Hides the tiny errors that floating-point sums leave in stored positions. Halves go up, for
    // negative values too.
    return std::floor(v * 1'000'000 + 0.5) / 1'000'000;
}

// The absolute position snaps to the grid, not the distance dragged.
double snapped(double v, double step) {
    return step > 0 ? step * std::floor(v / step + 0.5) : v;
}

}  // namespace

Kind kind(double x, double y, double width, double height) {
    // A narrow clip can only be moved, since its edge zones would leave little room to grab the
    // middle. The negated test also sends a NaN width here.
    if (!(width > 24)) return Kind::move;
    // The right edge is shared: its upper third loops, the rest trims.
    if (x >= width - edge) return y < height / 3 ? Kind::loop : Kind::trimRight;
    if (x <= edge) return Kind::trimLeft;
    return Kind::move;
}

DAWClipFields move(const DAWClip& clip, QuarterNotes by, QuarterNotes step) {
    // A clip at 1.5 dragged by 0.7 with step 1 goes from 2.2 to 2; snapping the distance instead
    // would give 2.5.
    const double t = snapped((clip.start + by).value(), step.value());
    DAWClipFields f;
    f.start = QuarterNotes(t >= 0 ? rounded(t) : 0.0);
    return f;
}

DAWClipFields trimLeft(const DAWClip& clip, QuarterNotes by, QuarterNotes step) {
    const double minLen = step.value() > 0 ? step.value() : minLength;
    const double start = clip.start.value(), length = clip.length.value();
    const double target = snapped(start + by.value(), step.value());
    // The left edge can move back only as far as the source has material before the offset, and
    // never before the session's start.
    const double lower = std::max(start - clip.offset.value(), 0.0);
    // Leaves at least minLen of the clip. The outer max keeps the upper bound from falling below
    // the lower one when the clip is already shorter than that.
    const double upper = std::max(start + length - minLen, lower);
    const double newStart = std::min(std::max(target, lower), upper);
    // One shift drives all three fields, so start + length stays put and the sound stays in place.
    // With start 4, length 4, offset 1, step 1 and a drag of -3, the target 1 is held at 3, giving
    // length 5 and offset 0.
    const double shift = newStart - start;
    DAWClipFields f;
    f.start = QuarterNotes(rounded(newStart));
    f.length = QuarterNotes(rounded(length - shift));
    f.offset = QuarterNotes(rounded(clip.offset.value() + shift));
    return f;
}

DAWClipFields trimRight(const DAWClip& clip, QuarterNotes by, QuarterNotes step,
                        QuarterNotes maxLength) {
    const double minLen = step.value() > 0 ? step.value() : minLength;
    // The end snaps, not the length: a clip at 0.5 of length 2 dragged by 0.6 with step 1 ends at
    // 3, so its length is 2.5.
    const double end = snapped((clip.start + clip.length + by).value(), step.value());
    const double len = end - clip.start.value();
    DAWClipFields f;
    f.length =
        QuarterNotes(rounded(std::min(std::max(len, minLen), std::max(maxLength.value(), minLen))));
    return f;
}

DAWClipFields loop(const DAWClip& clip, QuarterNotes by) {
    const double length = clip.length.value();
    // The dragged end is rounded to whole passes: length 4 with 2 loops and a drag of 5 gives 13 /
    // 4 = 3.25, so 3 loops.
    const double n =
        std::floor((by.value() + length * static_cast<double>(clip.loops)) / length + 0.5);
    DAWClipFields f;
    // The limit is applied before the cast, since converting an infinite or huge double to an
    // integer is undefined. NaN, as from a zero length and no drag, fails the test and gives 1.
    f.loops = n >= 1 ? static_cast<std::int64_t>(std::min(n, static_cast<double>(maxLoops))) : 1;
    return f;
}

QuarterNotes maxLength(const DAWClip& clip, Seconds seconds, Seconds fileStart, QuarterTempo bpm) {
    if (!(seconds.value() > 0)) return QuarterNotes(std::numeric_limits<double>::infinity());
    // 30 seconds with the file starting at 2, at 120 BPM and offset 8, leave 28 * 120 / 60 - 8 =
    // 48 quarter notes.
    return QuarterNotes(
        std::max((seconds - fileStart).value() * bpm.value() / 60 - clip.offset.value(), 0.25));
}

}  // namespace DAWClipDrag

}  // namespace cadrillo
