/*
 * Builds the edits that add lanes and regions, without changing the session it is given. A new
 * region gets a fresh id, and its file name is made from that id, while a take's clip points at
 * the take's own file. topAbove and recordedQuarters supply the stacking order and the length of
 * such clips.
 */
#include "core/multitrack/DAWNewLane.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/model/LibraryLayout.h"
#include "core/multitrack/DAWGrid.h"

namespace cadrillo {

// Counts from 0, so tops 0 and 4 give 5, and a lone top of -3 gives 1. At the largest value it
// stays there, since adding one would overflow.
std::int64_t topAbove(const DAWSession& session) {
    if (session.clips.empty()) return 0;
    std::int64_t top = 0;
    for (const auto& c : session.clips)
        top = std::max(top, c.top);
    return top < std::numeric_limits<std::int64_t>::max() ? top + 1 : top;
}

// At 120 BPM 1.5 seconds give 3 quarters; 0.1 seconds would give 0.2 and are raised to 0.25, so
// the clip keeps a length above zero.
QuarterNotes recordedQuarters(Seconds seconds, QuarterBPM bpm) {
    double q = 0;
    if (std::isfinite(seconds.value()))
        q = std::round(toQuarterNotes(seconds, bpm).value() * 1'000'000) / 1'000'000;
    return QuarterNotes(std::max(q, 0.25));
}

namespace DAWNewLane {

namespace {

// In 4/4 a drummer region is 32 quarters long, an instrument region 16.
QuarterNotes regionLength(DAWLaneKind kind, const DAWSession& session) {
    const auto bars = kind == DAWLaneKind::drummer ? drummerBars : instrumentBars;
    return DAWGrid::barQuarters(session.timeSignature) * static_cast<double>(bars);
}

std::string regionFile(const UUID& clipID, DAWLaneKind kind) {
    return LibraryLayout::clipFileName(clipID.text(), kind == DAWLaneKind::drummer);
}

}  // namespace

DAWEdit edits(DAWLaneKind kind, const DAWSession& session, const UUID& laneID) {
    const bool drummer = kind == DAWLaneKind::drummer;
    const DAWLaneKind laneKind = drummer ? DAWLaneKind::drummer : DAWLaneKind::instrument;
    DAWLane lane(laneID, laneKind, drummer ? "Drummer" : "Instrument",
                 drummer ? InstrumentPreset::standardKit : InstrumentPreset::grandPiano, 0, false,
                 false);
    // Made ahead of the clip because both its id and its file name need it.
    const UUID clipID = UUID::random();
    // Top 0 is enough here: clips cover each other within a lane, and this lane is new.
    DAWClip clip(clipID, laneID, QuarterNotes(0), regionLength(laneKind, session), QuarterNotes(0),
                 1, 0, regionFile(clipID, laneKind), std::nullopt);
    return DAWEdit::addLane(std::move(lane), static_cast<std::int64_t>(session.lanes.size()),
                            {std::move(clip)});
}

DAWEdit takeLaneEdit(const Take& take, const DAWSession& session, const UUID& laneID,
                     Seconds seconds) {
    DAWLane lane(laneID, DAWLaneKind::audio, take.title, InstrumentPreset::grandPiano, 0, false,
                 false);
    DAWClip clip(UUID::random(), laneID, QuarterNotes(0), recordedQuarters(seconds, session.bpm),
                 QuarterNotes(0), 1, topAbove(session), take.file, take.id);
    return DAWEdit::addLane(std::move(lane), static_cast<std::int64_t>(session.lanes.size()),
                            {std::move(clip)});
}

DAWEdit clipEdit(const DAWLane& lane, const DAWSession& session, QuarterNotes at) {
    const double bar = DAWGrid::barQuarters(session.timeSignature).value();
    // In 4/4 a position of 9.5 falls in the bar that starts at 8; a negative position is raised to
    // 0.
    const double start = std::max(bar * std::floor(at.value() / bar), 0.0);
    const UUID clipID = UUID::random();
    return DAWEdit::addClip(DAWClip(
        clipID, lane.id, QuarterNotes(start), regionLength(lane.kind, session), QuarterNotes(0), 1,
        topAbove(session), regionFile(clipID, lane.kind), std::nullopt));
}

}  // namespace DAWNewLane

}  // namespace cadrillo
