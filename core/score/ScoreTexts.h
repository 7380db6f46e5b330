#pragma once

// The texts of a part's score: chord symbols, lyric syllables, rehearsal marks, tempo
// marks and staff texts.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/Tempo.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

struct ChordSymbolMark {
    ScoreTicks tick{0};
    std::string name;  // as written, such as "Am7"

    friend bool operator==(const ChordSymbolMark&, const ChordSymbolMark&) = default;
};

enum class LyricSyllabic {
    single,  // a whole word, or the last syllable of one
    hyphen,  // the word goes on in the next syllable
    extend,  // held over the following notes
};

struct LyricMark {
    ScoreTicks tick{0};
    std::int64_t staff = 0;
    std::int64_t verse = 1;  // from 1
    std::string text;        // without its joining sign
    LyricSyllabic syllabic = LyricSyllabic::single;

    // The text followed by "-" for a hyphen syllable and "_" for an extend syllable.
    std::string writtenText() const;
    // A typed or stored syllable read back: one trailing "-" or "_" taken off a form of
    // two or more characters; anything else is a single syllable.
    static std::pair<std::string, LyricSyllabic> splitWritten(std::string_view written);

    friend bool operator==(const LyricMark&, const LyricMark&) = default;
};

struct RehearsalMark {
    ScoreTicks tick{0};
    std::string text;

    friend bool operator==(const RehearsalMark&, const RehearsalMark&) = default;
};

struct TempoMark {
    ScoreTicks tick{0};
    QuarterBPM bpm;    // the mark's metronome, a quarter note a beat
    std::string text;  // may be empty

    friend bool operator==(const TempoMark&, const TempoMark&) = default;
};

struct StaffTextMark {
    ScoreTicks tick{0};
    std::int64_t staff = 0;
    std::string text;

    friend bool operator==(const StaffTextMark&, const StaffTextMark&) = default;
};

struct ScoreTexts {
    std::vector<ChordSymbolMark> chords;
    std::vector<LyricMark> lyrics;
    std::vector<RehearsalMark> rehearsals;
    std::vector<TempoMark> tempos;
    std::vector<StaffTextMark> staffTexts;

    bool isEmpty() const {
        return chords.empty() && lyrics.empty() && rehearsals.empty() && tempos.empty() &&
               staffTexts.empty();
    }
    // Stable: chords, rehearsals and tempos by tick; lyrics by staff, verse, tick; staff
    // texts by tick, staff.
    void sort();

    // The text for a new rehearsal mark at the tick: the letter after the latest earlier
    // mark's ("B" after "A", "CC" after "BB", "AA" after "Z"), else "A".
    static std::string nextRehearsalText(const ScoreTexts& texts, ScoreTicks tick);

    friend bool operator==(const ScoreTexts&, const ScoreTexts&) = default;
};

}  // namespace cadrillo
