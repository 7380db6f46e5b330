#pragma once

// The song's chord sheet written from a followed take: each lyric line with a line of
// chord names over the words where the chords change, and instrumental passages as
// bracketed blocks of chord names.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/follow/FollowSheet.h"

namespace cadrillo::FollowChordSheet {

// The chord sheet text; empty when no line would have anything on it.
std::string merge(std::string_view lyrics, const std::vector<FollowSheet::Row>& rows);

// The chord names over one trimmed lyric line, each over the first character of its word;
// none when no chord falls on the line. Columns count characters.
std::optional<std::string> chordLine(std::string_view line,
                                     const std::vector<FollowSheet::Word>& words);

// Character positions where the line's words begin.
std::vector<std::size_t> wordStarts(std::string_view line);

// Appends a block of passages (one line of chord names each) with its "[label]" line,
// set off by empty lines.
void instrumentalLines(std::vector<std::string>& output,
                       const std::vector<std::vector<FollowSheet::ChordMark>>& passages,
                       std::string_view label, bool sheetHasLines);

}  // namespace cadrillo::FollowChordSheet
