#pragma once

// Notated parts written as a MusicXML 4.0 "score-partwise" document, built as text line
// by line with fixed indentation. Pure: the same input always gives the same text.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/TimeSignature.h"
#include "core/model/TimeUnits.h"
#include "core/score/KeySignature.h"
#include "core/score/ScoreClef.h"
#include "core/score/ScoreMarks.h"
#include "core/score/ScoreReading.h"
#include "core/score/ScoreSpelling.h"
#include "core/score/ScoreTexts.h"

namespace cadrillo::MusicXMLExport {

// Chord-quality suffix to MusicXML kind; a suffix not listed is "other".
const std::map<std::string, std::string>& chordKinds();

// "&", "<", ">" and the double quote replaced by their entities, in that order;
// apostrophes stay.
std::string escaped(std::string_view text);

// The step of a note name: its first letter, upper-cased (C to B), and the alteration
// counted from the characters after it ("#"/"♯" up, "b"/"♭" down, others ignored).
struct NoteStep {
    char step = 'C';
    int alter = 0;

    friend bool operator==(const NoteStep&, const NoteStep&) = default;
};
std::optional<NoteStep> noteStep(std::string_view name);

// The <harmony> element of a chord name on one line, with `trailing` placed just before
// its end tag. A name that does not read as a chord is shown as written over a hidden
// root.
std::string harmony(std::string_view name, std::string_view trailing = {});

}  // namespace cadrillo::MusicXMLExport
