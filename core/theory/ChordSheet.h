#pragma once

// A chords-over-lyrics text read into its chords (with line and column), its section
// headings and its lines. The text itself is never changed.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/theory/ChordSymbol.h"

namespace cadrillo {

struct ChordSheet {
    struct Chord {
        ChordSymbol symbol;
        int line = 0;    // index into lines
        int column = 0;  // characters from the start of the line
        int length = 0;  // characters as written, punctuation stripped
        friend bool operator==(const Chord&, const Chord&) = default;
    };

    struct Section {
        std::string name;    // the heading as written, without brackets or colon
        int line = 0;        // index into lines
        int firstChord = 0;  // number of chords read before the heading
        friend bool operator==(const Section&, const Section&) = default;
    };

    std::vector<Chord> chords;
    std::vector<Section> sections;
    // The chords follow the song's order (a sheet read from text).
    bool isOrdered = true;
    std::vector<std::string> lines;

    ChordSheet() = default;
    // Reads a sheet; never fails.
    explicit ChordSheet(std::string_view text);
    // An unordered sheet of chord names: chord i on line i, column 0, no sections, no lines.
    static ChordSheet fromSymbols(const std::vector<ChordSymbol>& symbols);

    // The last section starting at or before the chord, or none.
    std::optional<Section> section(int forChord) const;

    // "Verse", "CHORUS 2", "Bridge x2": a section word with an optional number and repeat.
    static bool isSectionHeading(std::string_view text);
    // The words that name song sections, lower case.
    static const std::vector<std::string>& sectionWords();

    friend bool operator==(const ChordSheet&, const ChordSheet&) = default;
};

}  // namespace cadrillo
