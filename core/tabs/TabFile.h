#pragma once

// The tab file: a small line-based UTF-8 text, "cadrillo-tab 1" first, then the header
// (title, tuning, capo, sound and any other lines), an empty line, and per measure a
// "| n" line followed by its section, repeat marks and one line per beat. Reading never
// fails and keeps every line and word it does not understand, so that a file edited by
// hand or by another version comes back unchanged but for spacing and order; only a note or
// code cut short at the end of a file cut inside a beat is dropped.

#include <optional>
#include <string>
#include <string_view>

#include "core/tabs/TabBeat.h"
#include "core/tabs/TabMeasure.h"
#include "core/tabs/TabPart.h"
#include "core/theory/Tuning.h"

namespace cadrillo::TabFile {

inline constexpr std::string_view magic = "cadrillo-tab 1";

std::string write(const TabPart& part);
// Any text gives a part: the defaults (title "Tab", standard tuning, capo 0, Clean
// Guitar, no measures) with whatever could be read, and everything else kept.
TabPart read(std::string_view text);

// The reader's steps, each on a line already trimmed.
// A header line: the format line is skipped, known keys set their value (or keep the
// value they could not read), anything else becomes a header extra.
void parseHeaderLine(std::string_view line, TabPart& part);
// A section or repeat line that the measure can still take; false for anything else.
bool parseMeasureLine(std::string_view line, TabMeasure& measure);
// A line whose first word is a duration; none for any other line.
std::optional<TabBeat> parseBeat(std::string_view line);

// The note names of the open strings with octaves, lowest first: "E2 A2 D3 G3 B3 E4".
std::string tuningText(const Tuning& tuning);
// One beat's line as the writer puts it.
std::string beatLine(const TabBeat& beat);

}  // namespace cadrillo::TabFile
