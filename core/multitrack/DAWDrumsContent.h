#pragma once

// A Drummer clip's drum file as the session reads it: the first pattern that the Drummer
// plays, and the lines to keep. Other patterns, step rows, the chain and regions are not
// part of it and are not written back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/drums/DrummerSettings.h"
#include "core/model/TimeSignature.h"

namespace cadrillo {

struct DAWDrumsContent {
    DrummerSettings settings{DrummerStyle::rock, 1};
    std::int64_t bars = 1;
    std::string name;
    std::vector<std::string> unknownLines;
    std::vector<std::string> keptLines;
    std::optional<TimeSignature> meter;

    // None for bytes that are not UTF-8, a file without a Drummer pattern, or one that
    // can't be read as a whole drum file (a line cut inside a word, a chain naming a
    // missing pattern: DrumFile::parseWhole); the reader is lenient otherwise.
    static std::optional<DAWDrumsContent> read(std::string_view bytes);
    // Whether the bytes are exactly what fileData writes for what read takes from them: a
    // file cut at a line break, or edited by hand, is not.
    static bool isOwnForm(std::string_view bytes);
    // The drum file of one Drummer pattern (bars kept within 1...999) in the meter.
    std::string fileData(TimeSignature meter) const;

    friend bool operator==(const DAWDrumsContent&, const DAWDrumsContent&) = default;
};

}  // namespace cadrillo
