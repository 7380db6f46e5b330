#pragma once

// What the synced lyrics show over a playing take: rows of lyric words carrying the chord
// changes that fall on them, and between them instrumental rows of chords.

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/model/ChordSpan.h"
#include "core/model/LyricLineTiming.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

struct FollowSheet {
    struct ChordMark {
        std::string name;
        Seconds start{0};
        friend bool operator==(const ChordMark&, const ChordMark&) = default;
    };
    struct Word {
        std::string text;
        Seconds start{0};
        std::vector<ChordMark> chords;
        friend bool operator==(const Word&, const Word&) = default;
    };
    // A lyric line; index is its position in the timings given.
    struct Line {
        std::size_t index = 0;
        Seconds start{0};
        Seconds end{0};
        std::vector<Word> words;
        friend bool operator==(const Line&, const Line&) = default;
    };
    // Chords of a passage without words, at most eight a row.
    struct Instrumental {
        Seconds start{0};
        Seconds end{0};
        std::vector<ChordMark> chords;
        friend bool operator==(const Instrumental&, const Instrumental&) = default;
    };
    using Row = std::variant<Line, Instrumental>;

    static constexpr std::size_t chordsPerRow = 8;

    std::vector<Row> rows;

    FollowSheet() = default;
    // Lines in lyric order, spans as given (normally by start).
    FollowSheet(const std::vector<LyricLineTiming>& lines, const std::vector<ChordSpan>& spans);

    static Seconds start(const Row& row);
    // The last row starting at or before the time; none before the first row.
    static std::optional<std::size_t> rowIndex(const std::vector<Row>& rows, Seconds time);
    // Whether a sheet is worth showing.
    static bool hasContent(const std::vector<LyricLineTiming>& lines,
                           const std::vector<ChordSpan>& spans, bool lyricsHaveLines);
    // The last span holding the time (start <= time < end).
    static std::optional<ChordSpan> chordAt(const std::vector<ChordSpan>& spans, Seconds time);
    // The first span starting after the time.
    static std::optional<ChordSpan> nextChord(const std::vector<ChordSpan>& spans, Seconds time);

    friend bool operator==(const FollowSheet&, const FollowSheet&) = default;
};

}  // namespace cadrillo
