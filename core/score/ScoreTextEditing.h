#pragma once

// The score's text bar and its two fill commands: texts set at a position, the
// positions the bar moves on to, lyrics filled from the song's lyrics and chord
// symbols found in the notes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/PartNote.h"
#include "core/score/ScoreReading.h"
#include "core/score/ScoreTexts.h"
#include "core/theory/ChordQuality.h"

namespace cadrillo::ScoreTextEditing {

// Each replaces the mark of its kind in the same place (chords, rehearsals and tempos by
// tick, lyrics by tick, staff and verse, staff texts by tick and staff); an empty text
// removes it. Line breaks in a text become spaces; blanks around it are trimmed.
ScoreTexts setChord(std::string_view name, ScoreTicks tick, const ScoreTexts& texts);
ScoreTexts setLyric(std::string_view text, ScoreTicks tick, std::int64_t staff, std::int64_t verse,
                    const ScoreTexts& texts);
ScoreTexts setRehearsal(std::string_view text, ScoreTicks tick, const ScoreTexts& texts);
// The bpm is kept within 0 to 999; a bpm of 0 with no text removes the mark.
ScoreTexts setTempo(QuarterBPM bpm, std::string_view text, ScoreTicks tick,
                    const ScoreTexts& texts);
ScoreTexts setStaffText(std::string_view text, ScoreTicks tick, std::int64_t staff,
                        const ScoreTexts& texts);

// The ticks where shown notes start on the staff, ascending, each once.
std::vector<ScoreTicks> onsets(std::int64_t staff, const ScoreReading& reading);
std::optional<ScoreTicks> nextOnset(ScoreTicks tick, const std::vector<ScoreTicks>& onsets);
// The first beat boundary after the tick (eighths in 7/8, dotted quarters in 6/8).
ScoreTicks nextBeat(ScoreTicks tick, std::int64_t beats, std::int64_t unit);

// One syllable of the lyric lines to each onset from the tick on, replacing this staff's
// and verse's lyrics from there; words split at "-" into hyphen syllables.
ScoreTexts fillLyrics(std::string_view lyrics, ScoreTicks from, std::int64_t staff,
                      std::int64_t verse, const std::vector<ScoreTicks>& onsets,
                      const ScoreTexts& texts);

// The qualities chord filling tries: major, m, 7, m7, maj7, sus4, sus2, dim, 5.
const std::vector<ChordQuality>& fillQualities();
// A chord symbol wherever the chord heard in the notes (every part of the song
// together) changes, window by window of half a bar (a whole bar in odd meters).
std::vector<ChordSymbolMark> fillChords(const std::vector<PartNote>& notes, std::int64_t beats,
                                        std::int64_t unit, ScoreTicks endTick);
// The chord that best explains one window: its twelve pitch-class durations and the
// (pitch, duration) pieces sounding in it. None with fewer than two pitch classes.
std::optional<std::string> chordName(const std::array<double, 12>& durations,
                                     const std::vector<std::pair<int, double>>& pieces);

}  // namespace cadrillo::ScoreTextEditing
