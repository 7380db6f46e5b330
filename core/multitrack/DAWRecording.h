#pragma once

// Where a recording into the armed audio lane starts and how it is placed, and its texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/Take.h"
#include "core/model/TimeSignature.h"
#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"
#include "core/multitrack/DAWEdit.h"
#include "core/multitrack/DAWSession.h"

namespace cadrillo {

namespace DAWRecording {

// Where a recording begun while stopped is placed (a bar line) and where playback starts:
// the count-in bars before it, so possibly before 0.
struct Start {
    QuarterNotes quarter;
    QuarterNotes playFrom;
    friend bool operator==(const Start&, const Start&) = default;
};

inline constexpr double leadSeconds = 0.25;

inline constexpr std::string_view needsArmedLane = "Arm an audio lane to record into it.";
inline constexpr std::string_view needsEditableSession = "Recording needs a session you can edit.";
inline constexpr std::string_view busy = "Another recording is in progress or being saved.";
inline constexpr std::string_view laneGone =
    "The lane is gone. The recording is in the song's Takes.";
inline constexpr std::string_view clipNotPlaced =
    "The clip couldn't be placed. The recording is in the song's Takes.";

// The bar line at or before the playhead (a hair before one counts as on it), at least 0.
Start start(std::int64_t countInBars, TimeSignature meter, QuarterNotes playhead);
// The first bar line at or after a point a quarter second ahead of the playback position.
QuarterNotes startWhilePlaying(QuarterBPM bpm, TimeSignature meter, QuarterNotes position);
QuarterBPM bpmAtLeastOne(QuarterBPM bpm);
// The lane's input channels counted from 0; none when the lane names none.
std::optional<std::vector<std::int64_t>> inputChannels(const DAWLane& lane);
// The take being recorded; its file is set when it is filed. Its tempo counts beats of
// the session's meter unit, as a take's does.
Take take(std::string title, const DAWSession& session);
// Places the filed recording on its lane from the bar line at or before `start`.
DAWEdit clipEdit(const Take& take, const UUID& laneID, const DAWSession& session, Seconds seconds,
                 QuarterNotes start);

}  // namespace DAWRecording

// A take's tempo and meter made from a session's: the session counts quarter notes a
// minute, a take beats of its meter's unit. None for a tempo a take can't hold.
std::optional<MeterBPM> takeBPM(const DAWSession& session);

}  // namespace cadrillo
