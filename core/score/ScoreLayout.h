#pragma once

// Engraving: a score reading with its marks and texts laid out into one ScorePage of a
// given width, every system below the one before. Pure and synchronous; lengths in staff
// spaces. Text widths are estimates from character counts (ScoreText::width).

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/model/Tempo.h"
#include "core/model/TimeUnits.h"
#include "core/score/InstrumentRange.h"
#include "core/score/KeySignature.h"
#include "core/score/ScoreClef.h"
#include "core/score/ScoreEditing.h"
#include "core/score/ScoreMarks.h"
#include "core/score/ScorePage.h"
#include "core/score/ScoreReading.h"
#include "core/score/ScoreSpelling.h"
#include "core/score/ScoreStaffSetup.h"
#include "core/score/ScoreSymbol.h"
#include "core/score/ScoreTexts.h"
#include "core/score/SpelledPitch.h"
#include "core/score/SpellingIndex.h"

namespace cadrillo::ScoreLayout {

// One notehead of an event on its way to the page.
struct Note {
    std::int64_t pitch = 0;  // sounding, as read
    SpelledPitch spelled;    // the written pitch
    int p = 0;               // staff position: diatonic step - the clef's middle line step
    std::vector<std::int64_t> sources;
    std::optional<int> accidental;  // the alteration printed before the head
    bool shifted = false;           // drawn on the other side of the stem

    friend bool operator==(const Note&, const Note&) = default;
};

// One event of one staff on its way to the page.
struct Placed {
    std::int64_t staff = 0;
    std::int64_t measure = 0;
    ScoreEvent event;
    std::vector<Note> notes;  // by staff position, lowest first; none for a rest
    double x = 0;             // the notehead origin
    bool stemUp = true;
    double tip = 0;  // y of the stem's free end
    bool beamed = false;

    friend bool operator==(const Placed&, const Placed&) = default;
};

// The key of the stored spellings: absolute tick and sounding pitch.
using SpellingKey = cadrillo::SpellingKey;

// The text rows of one system.
struct TextRows {
    double chord = 0;
    double head = 0;                          // rehearsal and tempo marks
    std::vector<double> staffText;            // per staff
    std::vector<std::vector<double>> lyrics;  // per staff, per verse from 1

    friend bool operator==(const TextRows&, const TextRows&) = default;
};

// Where a measure stands on the page.
struct MeasureLayout {
    double x0 = 0, x1 = 0;
    double scale = 1;  // its system's stretch
    std::int64_t system = 0;

    friend bool operator==(const MeasureLayout&, const MeasureLayout&) = default;
};

// A glyph's bounding box relative to its origin, in staff spaces, y upward.
struct GlyphBox {
    double x = 0, width = 0, y = 0, height = 0;

    friend bool operator==(const GlyphBox&, const GlyphBox&) = default;
};

// Everything but the reading that a layout depends on.
struct Input {
    ScoreClef clef = ScoreClef::treble;
    KeySignature key;
    std::int64_t beats = 4;
    std::int64_t unit = 4;
    std::optional<std::string> title;
    double width = 100;  // the layout width in staff spaces
    std::vector<ScoreSpelling> spellings;
    NoteSelection selection;
    ScoreMarks marks;
    int transposition = 0;  // semitones from sounding to written pitch
    ScoreTexts texts;
    std::optional<QuarterBPM> tempo;                     // the song's
    bool multiRests = false;                             // fold runs of empty measures
    std::optional<std::vector<ScoreStaffSetup>> setups;  // one per staff; a full score's
    bool hideEmptyStaves = false;                        // on every system but the first
    std::optional<InstrumentRange> range;
};

ScorePage layOut(const ScoreReading& reading, const Input& input);

// ---- Marks ----

// Boxes of the dynamic and articulation glyphs, from the music font's metadata.
const std::map<ScoreSymbol, GlyphBox>& glyphBoxes();

void placeMarks(const ScoreMarks& marks, const std::vector<std::vector<Placed>>& placed,
                ScorePage& page, const std::vector<MeasureLayout>& measures,
                const std::vector<std::vector<std::int64_t>>& systemMeasures, ScoreTicks barTicks,
                const std::vector<std::vector<double>>& dynamicsLines);

// ---- Texts ----

struct TickPosition {
    double x = 0;
    std::int64_t system = 0;

    friend bool operator==(const TickPosition&, const TickPosition&) = default;
};
// The anchors must be in quarter order, as a page holds them.
std::optional<TickPosition> tickPosition(ScoreTicks tick, const std::vector<ScoreAnchor>& anchors);

void placeTexts(const std::vector<ChordSymbolMark>& chords, const std::vector<LyricMark>& lyrics,
                const std::vector<RehearsalMark>& rehearsals,
                const std::vector<StaffTextMark>& staffTexts, const std::vector<TempoMark>& tempos,
                ScorePage& page, const std::vector<TextRows>& rows);

// ---- Multi-measure rests, labels and hidden staves ----

bool isEmptyMeasure(std::int64_t measure, ScoreTicks barTicks,
                    const std::vector<std::vector<ScoreMeasure>>& staves, const ScoreMarks& marks,
                    const ScoreTexts& texts);

struct MultiRests {
    std::map<std::int64_t, std::int64_t> runs;  // first measure to the run's length
    std::set<std::int64_t> folded;              // the runs' other measures

    friend bool operator==(const MultiRests&, const MultiRests&) = default;
};
MultiRests multiRests(const std::vector<std::vector<ScoreMeasure>>& staves,
                      std::int64_t measureCount, ScoreTicks barTicks, const ScoreMarks& marks,
                      const ScoreTexts& texts);

void drawMultiRest(std::int64_t count, ScorePage& page, double x0, double x1, double y);

double labelWidth(const std::vector<std::string>& names);

struct LabelWidths {
    double first = 0;  // instrument names
    double later = 0;  // short names

    friend bool operator==(const LabelWidths&, const LabelWidths&) = default;
};
LabelWidths labelWidths(const std::vector<ScoreStaffSetup>& setups);

void drawLabels(const std::vector<ScoreStaffSetup>& setups, bool firstSystem,
                const std::vector<double>& staffMiddles, const std::set<std::int64_t>& hidden,
                ScorePage& page, double x);

std::set<std::int64_t> hiddenStaves(const std::vector<ScoreStaffSetup>& setups,
                                    const std::vector<bool>& hasNotes,
                                    const std::vector<bool>& hasMarks,
                                    const std::vector<bool>& hasTexts);

}  // namespace cadrillo::ScoreLayout
