#pragma once

// Pages of a printable lyric sheet: each song starts on a new page with its header, a rule and
// its chord diagrams; its lines follow, chords over words, wrapped to a fixed number of character
// columns and grouped into blocks that are never split. Vertical positions are in points,
// measured upward from the page's bottom edge, so an item's top is above its bottom.

#include <optional>
#include <string>
#include <vector>

#include "core/theory/LyricSheetSong.h"
#include "core/theory/TextMeasurer.h"

namespace cadrillo {

// The faces a printable lyric sheet draws its texts in.
enum class LyricSheetFont {
    title,
    byline,
    details,
    section,
    chords,
    words,
    continued,
    diagramName
};

}  // namespace cadrillo

namespace cadrillo::LyricSheetLayout {

// Page geometry in points (US Letter, portrait) and the wrap width in characters.
struct Metrics {
    double pageWidth = 612;
    double pageHeight = 792;
    double margin = 54;
    double header = 98;
    double aboveRule = 10;
    double belowRule = 18;
    double diagramRow = 84;
    double diagramWidth = 70;
    double line = 14.5;
    double chordsOverWords = 13;
    double section = 26;
    double blank = 10;
    double continued = 22;
    int columns = 76;

    static constexpr double ruleHeight = 1.5;

    int diagramsPerRow() const;

    friend bool operator==(const Metrics&, const Metrics&) = default;
};

// What an item shows; only the fields of its tag carry meaning.
struct Kind {
    enum class Tag { header, diagrams, section, chords, words, continued, rule };

    Tag tag = Tag::rule;
    int song = 0;        // header: index of the song in the laid-out list
    int firstShape = 0;  // diagrams: half-open range into the song's shapes
    int endShape = 0;
    std::string text;  // section heading, chords line, words line, or the song title

    static Kind header(int song) { return {Tag::header, song, 0, 0, {}}; }
    static Kind diagrams(int first, int end) { return {Tag::diagrams, 0, first, end, {}}; }
    static Kind section(std::string text) { return {Tag::section, 0, 0, 0, std::move(text)}; }
    static Kind chords(std::string text) { return {Tag::chords, 0, 0, 0, std::move(text)}; }
    static Kind words(std::string text) { return {Tag::words, 0, 0, 0, std::move(text)}; }
    static Kind continued(std::string title) { return {Tag::continued, 0, 0, 0, std::move(title)}; }
    static Kind rule() { return {Tag::rule, 0, 0, 0, {}}; }

    friend bool operator==(const Kind&, const Kind&) = default;
};

struct Item {
    Kind kind;
    double top = 0;
    double bottom = 0;
    friend bool operator==(const Item&, const Item&) = default;
};

struct Page {
    int song = 0;
    std::vector<Item> items;
    friend bool operator==(const Page&, const Page&) = default;
};

// One wrapped line: chords (absent when the line has none) over words.
struct Pair {
    std::optional<std::string> chords;
    std::string words;
    friend bool operator==(const Pair&, const Pair&) = default;
};

struct ChordToken {
    std::string text;
    int column = 0;
    friend bool operator==(const ChordToken&, const ChordToken&) = default;
};

struct BlockLine {
    Kind kind;
    double height = 0;
    friend bool operator==(const BlockLine&, const BlockLine&) = default;
};

// Lines placed together: the block starts only where `keep` points fit above the margin.
struct Block {
    std::vector<BlockLine> lines;
    double keep = 0;
    bool isBlank = false;
    friend bool operator==(const Block&, const Block&) = default;
};

std::vector<Page> paginate(const std::vector<LyricSheetSong>& songs, const Metrics& metrics = {});

std::vector<Pair> wrap(const std::optional<std::string>& chords, const std::string& words,
                       int columns);

std::vector<Block> blocks(const std::vector<LyricSheetLine>& lines, const Metrics& metrics = {});

std::vector<ChordToken> chordTokens(const std::string& chordsLine);

std::optional<std::string> chordLine(const std::vector<ChordToken>& tokens);

// Across the line: where each chord of a chords item is drawn, in points from the line's
// start, so that it stands over the character of the words line below at its column. The
// offset is the width of the words up to that column (filled with blanks past their end), so
// the chord keeps its syllable in any face; `words` is the face the words line is set in.
struct PlacedChord {
    std::string text;
    double x = 0;
    friend bool operator==(const PlacedChord&, const PlacedChord&) = default;
};
std::vector<PlacedChord> placeChords(const std::string& chordsLine, const std::string& wordsLine,
                                     const TextMeasurer& measurer, const TextFace& words);

}  // namespace cadrillo::LyricSheetLayout
