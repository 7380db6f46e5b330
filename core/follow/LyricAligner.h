#pragma once

// Lines the words heard in a take up with the song's lyric words: a global alignment over
// the whole song with a fuzzy word score, then times for the words not heard. What a line
// and a word are comes from the theory area's LyricText, offered here under this name.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/follow/HeardWord.h"
#include "core/model/LyricLineTiming.h"
#include "core/theory/LyricText.h"

namespace cadrillo::LyricAligner {

using LyricText::isSectionHeading;
using LyricText::lyricLines;
using LyricText::words;

// Lower-cased, letters, marks and digits only, a whole number spelled out in English
// words without blanks or hyphens ("21" -> "twentyone"). May be empty.
std::string normalizedWord(std::string_view word);

// Levenshtein distance over user-perceived characters.
std::size_t editDistance(std::string_view a, std::string_view b);

// The fuzzy score of two normalised words: 2 equal, 1 alike, -1 otherwise.
int wordScore(std::string_view lyricWord, std::string_view heardWord);

// For each normalised lyric word, the index of the normalised heard word it was matched
// with; matches increase in both lists.
std::vector<std::optional<std::size_t>> match(const std::vector<std::string>& lyricWords,
                                              const std::vector<std::string>& heardWords);

// One lyric word being timed: its line, normalised text and times so far.
struct TimedWord {
    std::size_t line = 0;
    std::string normalized;
    std::optional<double> start;
    std::optional<double> end;
};

// Drops the times of heard words that would pull their line seconds away from the rest of
// it: a line's timed words must follow one another at a pace the take keeps (a few times
// its usual step from word to word). Of the runs a line's timed words then fall into, the
// one with most words stays; on a tie the one nearest the neighbouring lines' times.
void keepLinesTogether(std::vector<TimedWord>& words);

// Gives every word without a time one, around and between the timed ones (anchors). At
// least one word must be timed.
void fillTimes(std::vector<TimedWord>& words);

// One timing per lyric line of the text, every word timed; empty when the lyrics have no
// words, nothing was heard, or no heard word matches a lyric word.
std::vector<LyricLineTiming> align(std::string_view lyrics, const std::vector<HeardWord>& heard);

}  // namespace cadrillo::LyricAligner
