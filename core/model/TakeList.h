#pragma once

// Which files count as takes and how a song's take records meet its "takes" folder: what
// the takes card lists, in what order, and the title a new take gets.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/Take.h"

namespace cadrillo {

// The audio file extensions, lower case. Every place that tells audio files from other
// files uses this one set.
inline constexpr std::array<std::string_view, 7> audioFileExtensions{"m4a", "wav", "aif", "aiff",
                                                                     "mp3", "caf", "aac"};

// True when the name's extension, in lower case, is an audio extension. A dot that
// begins the name does not start an extension.
bool isAudioFileName(std::string_view name);

// Turns a song's take records and its "takes" folder listing into the takes the app
// shows. Pure functions over values; nothing here touches a file.
namespace TakeList {

// The records whose file is in the listing (names compared ignoring case, the first
// record naming a file wins), then a new imported record per unclaimed audio file in
// natural order; stems placed right after their source in display order.
std::vector<Take> reconcile(const std::vector<Take>& records,
                            const std::vector<std::string>& listing);

// The rows of the takes card: top takes newest first, each followed by its stems.
std::vector<Take> rowOrder(const std::vector<Take>& takes);

// What a recovered take's title ends with.
inline constexpr std::string_view recoveredSuffix = " (recovered)";

// "Take " + one more than the largest number of a title or file named "Take <n>", with or
// without the recovered suffix.
std::string nextTitle(const std::vector<Take>& records, const std::vector<std::string>& listing);

}  // namespace TakeList

}  // namespace cadrillo
