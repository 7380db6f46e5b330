#pragma once

// What a line and a word of a song's lyrics are, agreed on by everything that reads
// lyrics line by line: the score's lyric filling, the take following and the players.
// The follow area's LyricAligner offers these under its own name too.

#include <string>
#include <string_view>
#include <vector>

namespace cadrillo::LyricText {

// The lines of a lyrics text, split at every kind of line break, trimmed of blanks, with
// empty lines, section headings and lines without a word left out. Never fails.
std::vector<std::string> lyricLines(std::string_view text);

// A line such as "[Chorus]", "Verse 2:", "(Bridge)" or "Pre-Chorus 1": a section word
// alone once brackets, parentheses, colons, numbers and blanks around it are gone.
bool isSectionHeading(std::string_view line);

// The pieces between white-space characters (line breaks included); punctuation stays.
std::vector<std::string> words(std::string_view text);

}  // namespace cadrillo::LyricText
