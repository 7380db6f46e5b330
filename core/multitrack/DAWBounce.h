#pragma once

// The length and limit of an offline render of a whole session, its take and its texts.

#include <string>
#include <string_view>

#include "core/model/Take.h"
#include "core/model/TimeUnits.h"
#include "core/multitrack/DAWSession.h"

namespace cadrillo {

namespace DAWBounce {

inline constexpr double tailSeconds = 2;
inline constexpr double maxSeconds = 1200;

inline constexpr std::string_view tooLongMessage =
    "That session is too long to bounce (over 20 minutes).";
inline constexpr std::string_view progressMessage = "Bouncing…";

// The session's end in seconds plus the tail; a tempo below 1 counts as 1.
Seconds length(QuarterNotes quarters, QuarterBPM bpm);
// Longer than maxSeconds (exactly maxSeconds is allowed).
bool isTooLong(Seconds seconds);
// "<session name> Bounce", its tempo counted in beats of the session's meter unit.
Take take(std::string file, const DAWSession& session);
// "<song> - <session>.<extension>", each name cleaned of characters a file name can't take.
std::string exportName(std::string_view songTitle, std::string_view sessionName,
                       std::string_view fileExtension);
std::string doneMessage(std::string_view title);

}  // namespace DAWBounce

}  // namespace cadrillo
