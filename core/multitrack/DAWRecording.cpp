/*
 * Works out where a recording lands on the session's bar lines, then makes the take to record and
 * the edit that places it as a clip. Positions are quarter notes, and bars are counted from 0 in
 * the session's one meter.
 */
#include "core/multitrack/DAWRecording.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/multitrack/DAWGrid.h"
#include "core/multitrack/DAWNewLane.h"

namespace cadrillo {

std::optional<MeterBPM> takeBPM(const DAWSession& session) {
    // A meter a take can't hold leaves the take in 4/4, whose beat is the quarter note.
    const MeterBPM bpm = rounded(inMeterUnits(session.bpm, session.timeSignature));
    if (!tempoRange.contains(bpm)) return std::nullopt;
    return bpm;
}

namespace DAWRecording {

Start start(std::int64_t countInBars, TimeSignature meter, QuarterNotes playhead) {
    const double bar = DAWGrid::barQuarters(meter).value();
    // In 4/4 a playhead at 9.5 gives 4 x floor(2.375) = 8, and one count-in bar then starts
    // playback at 4.
    double quarter = bar * std::floor(playhead.value() / bar + 1e-9);
    // The negated test turns NaN into 0 as well.
    if (!(quarter >= 0)) quarter = 0;
    return {
        QuarterNotes(quarter),
        QuarterNotes(quarter - bar * static_cast<double>(std::max<std::int64_t>(countInBars, 0)))};
}

QuarterBPM bpmAtLeastOne(QuarterBPM bpm) {
    return QuarterBPM(std::max<std::int64_t>(bpm.value(), 1));
}

QuarterNotes startWhilePlaying(QuarterBPM bpm, TimeSignature meter, QuarterNotes position) {
    const double bar = DAWGrid::barQuarters(meter).value();
    const double lead = static_cast<double>(bpmAtLeastOne(bpm).value()) * leadSeconds / 60;
    return QuarterNotes(bar * std::ceil((position.value() + lead) / bar - 1e-9));
}

std::optional<std::vector<std::int64_t>> inputChannels(const DAWLane& lane) {
    if (!lane.input) return std::nullopt;
    std::vector<std::int64_t> out;
    for (auto channel : *lane.input)
        out.push_back(channel - 1);
    return out;
}

Take take(std::string title, const DAWSession& session) {
    Take t(UUID::random(), "", std::move(title),
           std::chrono::time_point_cast<Date::duration>(std::chrono::system_clock::now()));
    // A tempo out of range leaves the take without one, while a valid meter is still kept.
    t.bpm = takeBPM(session);
    if (session.timeSignature.isValid()) t.timeSignature = session.timeSignature;
    t.downbeatOffset = Seconds(0);
    return t;
}

DAWEdit clipEdit(const Take& take, const UUID& laneID, const DAWSession& session, Seconds seconds,
                 QuarterNotes start) {
    const double bar = DAWGrid::barQuarters(session.timeSignature).value();
    // Rounds down here too, so `start` may lie inside a bar.
    const double at = std::max(bar * std::floor(start.value() / bar + 1e-9), 0.0);
    return DAWEdit::addClip(DAWClip(UUID::random(), laneID, QuarterNotes(at),
                                    recordedQuarters(seconds, session.bpm), QuarterNotes(0), 1,
                                    topAbove(session), take.file, take.id));
}

}  // namespace DAWRecording

}  // namespace cadrillo
