#pragma once

// Followed chords and lyric lines combined with what the user fixed by hand, stored lyric
// timings carried over to an edited lyrics text, and the single edits of the follow lanes.
// Spans and line timings are kept in time order; two times touch when they differ by less
// than a nanosecond.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/follow/BeatGrid.h"
#include "core/model/ChordSpan.h"
#include "core/model/LyricLineTiming.h"

namespace cadrillo::FollowMerge {

// Shorter pieces of a new span cut around fixed spans are dropped.
inline constexpr double shortestPiece = 0.1;

bool touches(Seconds a, Seconds b);

// The new spans cut around the old fixed ones, with those fixed spans; old spans that
// were not fixed are dropped.
std::vector<ChordSpan> merge(const std::vector<ChordSpan>& newSpans,
                             const std::vector<ChordSpan>& oldSpans);
// The new timings, with each line that matches a fixed old line replaced by it.
std::vector<LyricLineTiming> mergeLyrics(const std::vector<LyricLineTiming>& newTimings,
                                         const std::vector<LyricLineTiming>& oldTimings);
// The matched (new, old) line indices: the longest common run of line keys (words
// normalised), both indices increasing.
std::vector<std::pair<std::size_t, std::size_t>> matchLines(
    const std::vector<std::string>& newLines, const std::vector<std::string>& oldLines);
// One timing per lyric line of the text: stored timings for lines that match, made-up
// ones spread by word length for the others. Empty without stored timings.
std::vector<LyricLineTiming> lyricTimings(const std::vector<LyricLineTiming>& stored,
                                          std::string_view lyrics);
// The spans naming one of the chords; all spans when no names are given.
std::vector<ChordSpan> knownChords(const std::vector<ChordSpan>& spans,
                                   const std::unordered_set<std::string>& names);

// The lanes' edits. Each returns its input unchanged for an index outside the list.
std::vector<ChordSpan> setChord(std::vector<ChordSpan> spans, std::ptrdiff_t index,
                                const std::string& chord, const std::optional<std::string>& shape);
std::vector<ChordSpan> splitSpan(std::vector<ChordSpan> spans, std::ptrdiff_t index,
                                 const std::string& chord, const std::optional<std::string>& shape);
std::vector<ChordSpan> removeSpan(std::vector<ChordSpan> spans, std::ptrdiff_t index);
std::vector<ChordSpan> moveStart(std::vector<ChordSpan> spans, std::ptrdiff_t index,
                                 const std::optional<BeatGrid>& grid, Seconds time);
std::vector<LyricLineTiming> shiftLine(std::vector<LyricLineTiming> timings, std::ptrdiff_t index,
                                       Seconds amount);

}  // namespace cadrillo::FollowMerge
