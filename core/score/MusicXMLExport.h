#pragma once

// Notated parts written as a MusicXML 4.0 "score-partwise" document, built as text line
// by line with fixed indentation. Pure: the same input always gives the same text.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/Tempo.h"
#include "core/model/TimeSignature.h"
#include "core/model/TimeUnits.h"
#include "core/score/KeySignature.h"
#include "core/score/ScoreClef.h"
#include "core/score/ScoreMarks.h"
#include "core/score/ScoreReading.h"
#include "core/score/ScoreSpelling.h"
#include "core/score/ScoreTexts.h"

namespace cadrillo::MusicXMLExport {

// One notated part as the writer takes it.
struct Score {
    std::string title;     // the work title of a one-part document
    std::string partName;  // in the part list
    std::vector<std::vector<ScoreMeasure>> staves;
    ScoreClef clef = ScoreClef::treble;
    KeySignature key;  // written
    TimeSignature timeSignature;
    int transposition = 0;  // written pitch = sounding pitch + transposition
    std::vector<ScoreSpelling> spellings;
    ScoreMarks marks;
    ScoreTexts texts;
    std::optional<QuarterBPM> tempo;  // the song's, when no tempo mark stands at 0

    friend bool operator==(const Score&, const Score&) = default;
};

// The document of one part, titled with its own title.
std::string document(const Score& score);
// The document of several parts in order. Rehearsal and tempo marks of later parts move
// to the first part where it has none at their tick; the rest of them are dropped. With no
// parts it holds one unnamed part of one empty bar in 4/4, as a document needs a part.
std::string document(const std::vector<Score>& scores, std::string_view title);

// ---- Steps of the document writer; each gives whole lines ----

// The <part> element with max(measureCount, 1) measures.
std::string part(const Score& score, std::string_view id, std::int64_t measureCount);
// The <attributes> of the first measure.
std::string attributes(const Score& score);
// Rehearsal, tempo and chord texts of the measure starting at `measureStart`.
std::string directionsAbove(const Score& score, ScoreTicks measureStart);
// Dynamics, hairpins and staff texts of one staff at one tick.
std::string directionsBelow(const Score& score, std::int64_t staff, ScoreTicks tick);
// The <note> elements of one event at an absolute tick, spelled as the first event of
// its measure would be.
std::string notes(const Score& score, const ScoreEvent& event, std::int64_t staff, ScoreTicks tick,
                  bool tiedFromPrevious);
// One <lyric> element, its syllabic following whether the verse's previous syllable is
// a hyphen syllable.
std::string lyric(const LyricMark& mark, bool afterHyphen);

// Chord-quality suffix to MusicXML kind; a suffix not listed is "other".
const std::map<std::string, std::string>& chordKinds();

// The one writer of text into the XML we write: "&", "<", ">" and the double quote
// replaced by their entities; apostrophes stay. Characters XML 1.0 cannot hold (controls
// other than tab, line feed and carriage return, U+FFFE, U+FFFF) are dropped, and bytes
// that are not UTF-8 become U+FFFD; every other character is kept.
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
