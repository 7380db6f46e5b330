#pragma once

// The drum file: the plain-text form of a drum part's machine, which people may edit by
// hand. Reading never fails, matches keys and voice names without regard to case, and
// keeps every line it does not understand so that the next write puts it back.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/drums/DrumMachine.h"
#include "core/model/LibraryLayout.h"
#include "core/model/TimeSignature.h"

namespace cadrillo::DrumFile {

inline constexpr std::string_view fileExtension = LibraryLayout::drumExtension;

struct Parsed {
    DrumMachine machine;
    // The file-level lines the reader did not understand, as they stood (a final carriage
    // return removed), then at most one "Unused Regions: …" line with the region tokens
    // that could not be placed.
    std::vector<std::string> unknownLines;
    // From the last valid "Meter:" line.
    std::optional<TimeSignature> meter;

    friend bool operator==(const Parsed&, const Parsed&) = default;
};

// Every text, the empty one included, gives a machine with at least one pattern.
Parsed parse(std::string_view text);

// Whether any line of the text is a drum file's own (a pattern header, a known key or a
// voice row). An empty file, or one of nothing but unknown lines, is a damaged drum file
// (cut short by a copy or sync, or something else under its name), not an empty machine.
bool isDrumText(std::string_view text);

// The text read as the drum file of a part whose record says it is `recordBars` long;
// none when it holds less than that record says, as a file cut short by a copy, a sync or
// a power cut does: no line of a drum file's own, no pattern, a pattern its Chain or
// Regions line names missing, fewer bars than the record, or a last line cut mid-way
// (no line feed after it, and not taken whole). Holding more than the record is whole,
// but not more bars than a record can hold (DrumMachine::barRange): such a chain or
// timeline was never saved by a part.
std::optional<Parsed> parseWhole(std::string_view text, std::int64_t recordBars);

// The file's text: the header lines, the kept lines, then one block per pattern with the
// rows fitted to the meter (a meter that is not valid is written as 4/4).
std::string write(const DrumMachine& machine, const std::vector<std::string>& unknownLines,
                  TimeSignature meter);

}  // namespace cadrillo::DrumFile
