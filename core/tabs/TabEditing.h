#pragma once

// The tab editor's operations: pure functions from a state to a new state. Each takes
// the state as it is, makes it valid first, and returns a normalized state. Operations
// that may build a measure of rests or judge whether the last measure is full take the
// song's meter; a meter that is not valid is taken as 4/4.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/TimeSignature.h"
#include "core/model/TimeUnits.h"
#include "core/tabs/TabState.h"
#include "core/tabs/TabTechnique.h"

namespace cadrillo {

// A written note: its measure, beat and string.
struct TabNoteRef {
    int measure = 0;
    int beat = 0;
    int string = 1;

    friend bool operator==(const TabNoteRef&, const TabNoteRef&) = default;
};

// (measure, beat).
using TabBeatRef = std::pair<int, int>;

namespace TabEditing {

// The longest pause after which a second digit still joins the first.
inline constexpr Seconds typingWindow{0.6};
// The highest fret two joined digits may form.
inline constexpr int maxFret = 24;

// ---- Flat numbering and selection ----

std::int64_t beatCount(const TabState& state);
// The beat's number in reading order over the whole tab.
std::int64_t flatIndex(const TabState& state, std::int64_t measure, std::int64_t beat);
// The beat of a flat number: negative numbers count as 0, numbers past the end give the
// last beat of the last measure that has beats, (0, 0) when none has.
TabBeatRef position(const TabState& state, std::int64_t flat);
// The flat numbers of the lower and upper selected beat; none without an anchor.
std::optional<std::pair<std::int64_t, std::int64_t>> selectedRange(const TabState& state);
// Without an anchor, the cursor's beat; else every beat between anchor and cursor.
std::vector<TabBeatRef> selectedBeats(const TabState& state);
// Every note of the selected beats; without an anchor the note on the cursor's string.
std::vector<TabNoteRef> selectedNotes(const TabState& state);

// ---- Cursor, selection and fret typing ----

TabState moveString(const TabState& state, int delta);
// Past the last beat the tab grows by a rest beat of the state's duration: into the
// last measure while it is not full for the meter, else in a new measure.
TabState moveBeat(const TabState& state, int delta, const TimeSignature& meter);
TabState extendSelection(const TabState& state, int delta);
TabState moveCursor(const TabState& state, const TabCursor& target, bool extending);
TabState selectAll(const TabState& state);
// A second digit on the same place within the typing window joins the first while the
// two form a fret up to 24.
TabState typeDigit(const TabState& state, int digit, Seconds time);

// ---- Beat and measure edits ----

// The Delete command: the selection, else the note under the cursor, else the cursor's
// rest beat (never the tab's only beat).
TabState remove(const TabState& state, const TimeSignature& meter);
TabState removeSelection(const TabState& state, const TimeSignature& meter);
TabState rest(const TabState& state);
TabState tie(const TabState& state);
TabState changeLength(const TabState& state, TabLengthChange change);
TabState insertMeasure(const TabState& state, const TimeSignature& meter);
TabState deleteMeasure(const TabState& state, const TimeSignature& meter);
// The fret of the nearest note on the string before the beat, in reading order.
std::optional<int> previousFret(const TabState& state, std::int64_t measure, std::int64_t beat,
                                int string);

// ---- Clipboard ----

TabClip copy(const TabState& state);
std::pair<TabState, TabClip> cut(const TabState& state, const TimeSignature& meter);
TabState paste(const TabState& state, const TabClip& clip);
TabState duplicate(const TabState& state);

// ---- Techniques, effects and marks ----

TabState toggleTechnique(const TabState& state, TabTechnique technique);
TabState cycleBend(const TabState& state);
TabState setBend(const TabState& state, std::optional<TabTechnique> bend);
TabState toggleEffect(const TabState& state, TabBeatEffect effect);
TabState setChord(const TabState& state, std::optional<std::string_view> text);
TabState setSection(const TabState& state, std::optional<std::string_view> text);
TabState toggleRepeatStart(const TabState& state);
TabState toggleRepeatEnd(const TabState& state);
TabState setRepeatTimes(const TabState& state, std::int64_t count);

}  // namespace TabEditing

// The names the Undo and Redo commands show for the tab edits. Moves of the cursor and
// selection record nothing.
namespace TabUndoNames {

inline constexpr std::string_view addBeat = "Add Beat";  // `right` that appended a beat
inline constexpr std::string_view typeFret = "Type Fret";
inline constexpr std::string_view deleteItems = "Delete";
inline constexpr std::string_view rest = "Rest";
inline constexpr std::string_view tie = "Tie";
inline constexpr std::string_view insertMeasure = "Insert Measure";
inline constexpr std::string_view deleteMeasure = "Delete Measure";
inline constexpr std::string_view cut = "Cut";
inline constexpr std::string_view paste = "Paste";
inline constexpr std::string_view duplicate = "Duplicate";
inline constexpr std::string_view bend = "Bend";
inline constexpr std::string_view chordName = "Chord Name";
inline constexpr std::string_view sectionLabel = "Section Label";
inline constexpr std::string_view repeatStart = "Repeat Start";
inline constexpr std::string_view repeatEnd = "Repeat End";
inline constexpr std::string_view repeatTimes = "Repeat Times";

// "Change Length" for longer and shorter, "Dot", "Triplet".
std::string_view changeLength(TabLengthChange change);
// The technique's or effect's label.
std::string_view technique(TabTechnique technique);
std::string_view effect(TabBeatEffect effect);

}  // namespace TabUndoNames

}  // namespace cadrillo
