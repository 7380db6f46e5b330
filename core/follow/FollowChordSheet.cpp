/*
 * Writes lyrics and sheet rows out as one chord sheet text. The rows are first indexed by lyric
 * line number, then the lyrics are walked once, and each numbered line pulls in the passages and
 * chords filed under its number. Both sides must therefore number the lines alike: headings and
 * lines without words are copied but not counted.
 */
#include "core/follow/FollowChordSheet.h"

#include <map>
#include <utility>
#include <variant>

#include "core/text/TextLines.h"
#include "core/text/Unicode.h"
#include "core/theory/LyricText.h"

namespace cadrillo {

namespace {

using Passages = std::vector<std::vector<FollowSheet::ChordMark>>;

// The lines of a text; a CR LF pair is one line break, not two.
std::vector<std::string_view> textLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (auto piece : TextLines::splitAtLineBreaks(text)) {
        const auto at = static_cast<std::size_t>(piece.data() - text.data());
        // The empty piece between the two characters of the pair is dropped, while a truly empty
        // line is kept. The offset is a pointer difference, so the pieces have to be views into
        // text itself.
        if (piece.empty() && at > 0 && at < text.size() && text[at - 1] == '\r' && text[at] == '\n')
            continue;
        lines.push_back(piece);
    }
    return lines;
}

}  // namespace

std::vector<std::size_t> FollowChordSheet::wordStarts(std::string_view line) {
    std::vector<std::size_t> starts;
    bool afterWhite = true;
    std::size_t column = 0;
    for (auto character : text::graphemes(line)) {
        const bool white = text::isWhitespace(character);
        if (!white && afterWhite) starts.push_back(column);
        afterWhite = white;
        ++column;
    }
    return starts;
}

std::optional<std::string> FollowChordSheet::chordLine(
    std::string_view line, const std::vector<FollowSheet::Word>& words) {
    const auto starts = wordStarts(text::trimSpaces(line));
    std::string chords;
    std::size_t length = 0;  // in characters
    // Words and column starts are paired by position, and the shorter list ends the pairing.
    for (std::size_t i = 0; i < words.size() && i < starts.size(); ++i)
        for (const auto& mark : words[i].chords) {
            // A long name pushes the following one right so that a space stays between them. With
            // words at 0 and 3, "Cmaj7" fills columns 0 to 4 and the next name goes to max(3, 6) =
            // 6.
            const std::size_t column = chords.empty() ? starts[i] : std::max(starts[i], length + 1);
            if (column > length) {
                chords.append(column - length, ' ');
                length = column;
            }
            chords += mark.name;
            length += text::graphemeCount(mark.name);
        }
    if (chords.empty()) return std::nullopt;
    return chords;
}

void FollowChordSheet::instrumentalLines(std::vector<std::string>& output, const Passages& passages,
                                         std::string_view label, bool sheetHasLines) {
    // Adds the separating line only if the output doesn't already end with one, so blocks in a row
    // don't pile up empty lines.
    if (!output.empty() && !output.back().empty()) output.emplace_back();
    if (sheetHasLines) output.push_back("[" + std::string(label) + "]");
    for (const auto& passage : passages) {
        std::string names;
        for (const auto& mark : passage) {
            if (!names.empty()) names += ' ';
            names += mark.name;
        }
        output.push_back(std::move(names));
    }
    output.emplace_back();
}

std::string FollowChordSheet::merge(std::string_view lyrics,
                                    const std::vector<FollowSheet::Row>& rows) {
    std::map<std::size_t, std::vector<FollowSheet::Word>> wordsOfLine;
    std::map<std::size_t, Passages> passagesBefore;
    // Passages wait here until the next lyric row gives them a line number. What is left after the
    // last row becomes the outro.
    Passages pending;
    bool sheetHasLines = false;
    for (const auto& row : rows) {
        if (const auto* passage = std::get_if<FollowSheet::Instrumental>(&row)) {
            pending.push_back(passage->chords);
            continue;
        }
        const auto& line = std::get<FollowSheet::Line>(row);
        sheetHasLines = true;
        wordsOfLine[line.index] = line.words;
        if (!pending.empty()) passagesBefore[line.index] = std::exchange(pending, {});
    }

    std::vector<std::string> output;
    std::size_t lyricLine = 0;
    for (auto raw : textLines(lyrics)) {
        const auto line = text::trimSpaces(raw);
        if (line.empty()) {
            if (!output.empty() && !output.back().empty()) output.emplace_back();
            continue;
        }
        // Leaving lyricLine as it is here keeps it equal to the row indices, which the two lookups
        // below depend on.
        if (LyricText::isSectionHeading(line) || LyricText::words(line).empty()) {
            output.emplace_back(line);
            continue;
        }
        // Looked up at the lyric line itself, so a passage comes after any section heading above
        // that line.
        if (auto before = passagesBefore.find(lyricLine); before != passagesBefore.end())
            instrumentalLines(output, before->second, lyricLine == 0 ? "Intro" : "Instrumental",
                              sheetHasLines);
        if (auto words = wordsOfLine.find(lyricLine); words != wordsOfLine.end())
            if (auto chords = chordLine(line, words->second)) output.push_back(std::move(*chords));
        output.emplace_back(line);
        ++lyricLine;
    }
    if (!pending.empty()) instrumentalLines(output, pending, "Outro", sheetHasLines);

    // Removes the empty line that closes an outro block, or those left by the lyrics.
    while (!output.empty() && output.back().empty())
        output.pop_back();
    if (output.empty()) return {};
    return TextLines::join(output, true);
}

}  // namespace cadrillo
