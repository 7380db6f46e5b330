#pragma once

// A song as the printable lyric sheet takes it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/SongMeta.h"
#include "core/theory/ChordShape.h"
#include "core/theory/LyricSheetLine.h"

namespace cadrillo {

struct LyricSheetSong {
    struct Shape {
        std::string name;  // the chord name as shown
        ChordShape shape;
        friend bool operator==(const Shape&, const Shape&) = default;
    };

    std::string title;
    std::string byline;
    std::string details;
    std::vector<Shape> shapes;
    std::vector<LyricSheetLine> lines;

    // One entry of the song's chord-shapes document as read: its chord name and its shape,
    // none when the entry has no readable shape.
    struct ShapeEntry {
        std::string name;
        std::optional<ChordShape> shape;
        friend bool operator==(const ShapeEntry&, const ShapeEntry&) = default;
    };

    // What the application has read for one song: the texts ("lyrics.md", "chords.md", a
    // missing file counting as empty), the chord-shapes entries, the titles around it.
    struct Source {
        std::string lyrics;
        std::string chordSheet;
        std::vector<ShapeEntry> chordShapes;
        std::string projectTitle;
        std::optional<std::string> albumTitle;
        bool withChords = true;
    };

    // The sheet of a song: title, byline, details, diagrams and lines. Never fails.
    static LyricSheetSong make(const SongMeta& song, const Source& source);

    // The text's lines, each normalized.
    static std::vector<std::string> splitLines(std::string_view text);
    // One trailing carriage return removed, tabs expanded to columns of 4, no-break spaces made
    // blanks and trailing white space removed; leading blanks stay, as they place chords.
    static std::string normalizedLine(std::string_view line);
    static std::vector<LyricSheetLine> linesFromLyrics(std::string_view lyrics);
    static std::vector<LyricSheetLine> linesFromChordSheet(std::string_view chordSheet);
    // No blank lines before the first other line, after the last one, or twice in a row.
    static std::vector<LyricSheetLine> tidyLines(const std::vector<LyricSheetLine>& lines);

    friend bool operator==(const LyricSheetSong&, const LyricSheetSong&) = default;
};

}  // namespace cadrillo
