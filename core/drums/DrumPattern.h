#pragma once

// A named pattern: rows of steps per voice, or the Drummer's settings when the Drummer
// plays it (then the rows are not played). A row holds the steps of all bars one after
// another; its length may differ from the nominal one, so readers fit it with row().

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/drums/ClosedRange.h"
#include "core/drums/DrumStep.h"
#include "core/drums/DrumVoice.h"
#include "core/drums/DrummerSettings.h"

namespace cadrillo {

struct DrumPattern {
    // Step patterns made by the editors; Drummer patterns of regions may be longer.
    static constexpr ClosedRange<std::int64_t> barRange{1, 4};

    std::string name;
    std::int64_t bars = 1;
    std::map<DrumVoice, std::vector<DrumStep>> rows;
    std::optional<DrummerSettings> drummer;
    // Lines of a Drummer block the reader did not understand, written back unchanged.
    std::vector<std::string> keptLines;

    DrumPattern() = default;
    // A step pattern; bars clamped to barRange.
    DrumPattern(std::string name, std::int64_t bars,
                std::map<DrumVoice, std::vector<DrumStep>> rows);

    // The voice's row (empty when missing) cut to the length or padded with off steps.
    std::vector<DrumStep> row(DrumVoice voice, std::int64_t length) const;
    // The first eight voices always, then every later voice that has a row.
    std::vector<DrumVoice> visibleVoices() const;
    // The voices of index 8 and above that have a row (even an empty one).
    std::set<DrumVoice> extraVoices() const;

    // The row without its trailing off steps, or none when nothing is left.
    static std::optional<std::vector<DrumStep>> trimmedRow(const std::vector<DrumStep>& row);

    // Rows compare trimmed, so missing, empty and all-off rows are alike, but which extra
    // voices are shown counts.
    friend bool operator==(const DrumPattern& a, const DrumPattern& b);
};

}  // namespace cadrillo
