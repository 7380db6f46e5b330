#pragma once

// The layout of a song's "parts" folder: per part its MIDI file, its hidden sidecar, and
// for some parts a drum file and a score settings file named after the MIDI file.

#include <string>
#include <string_view>
#include <vector>

#include "core/model/InstrumentPart.h"

namespace cadrillo {

namespace SongParts {

inline constexpr std::string_view folderName = "parts";
inline constexpr std::string_view midiExtension = "mid";
inline constexpr std::string_view drumExtension = "drums";

}  // namespace SongParts

// A part file name without its extension: the last "." and what follows removed; a name
// without "." stays whole.
std::string partFileBaseName(std::string_view file);

// "Part " and one more than the largest n of the titles that are exactly "Part" and a
// whole number n (split at spaces); "Part 1" when none is. Gaps are not reused.
std::string nextPartTitle(const std::vector<InstrumentPart>& parts);

}  // namespace cadrillo
