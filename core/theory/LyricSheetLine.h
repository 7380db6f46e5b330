#pragma once

// One line of a song as the printable lyric sheet sees it.

#include <string>

namespace cadrillo {

struct LyricSheetLine {
    enum class Kind { section, chords, words, blank };

    Kind kind = Kind::blank;
    // The heading of a section, a chords line as written (names at their character columns),
    // or a line of words; empty for a blank line.
    std::string text;

    static LyricSheetLine section(std::string heading) {
        return {Kind::section, std::move(heading)};
    }
    static LyricSheetLine chords(std::string line) { return {Kind::chords, std::move(line)}; }
    static LyricSheetLine words(std::string line) { return {Kind::words, std::move(line)}; }
    static LyricSheetLine blank() { return {Kind::blank, {}}; }

    friend bool operator==(const LyricSheetLine&, const LyricSheetLine&) = default;
};

}  // namespace cadrillo
