#pragma once

// One tab part as a MusicXML 4.0 score-partwise document: a TAB staff with its tuning
// and capo, every beat as notes with pitch, string and fret, techniques as notations,
// beat effects and sections as directions, chords as harmony, repeats as barlines.
// Notes on strings the tuning lacks are left out; a beat left without notes that way
// is written as a rest of its length, so the measure keeps its length. A part without
// measures is written as one empty measure, as every part of a document holds one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/tabs/TabPart.h"

namespace cadrillo::TabMusicXML {

// The meter is taken as 4/4 when it is not valid; the key's fifths are kept within
// -7...7.
std::string document(const TabPart& part, const std::string& title, std::int64_t beats,
                     std::int64_t unit, int fifths, bool minor);

// "whole", "half", "quarter", "eighth", "16th", "32nd", and "64th" for anything else.
std::string_view typeName(int value);

}  // namespace cadrillo::TabMusicXML
