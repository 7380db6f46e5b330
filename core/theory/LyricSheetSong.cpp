/*
 * Turns a song's metadata and texts into the content of its printed sheet. The text goes through
 * one path: it is split at newlines, each line is normalized, sorted into a kind and at last
 * tidied of surplus blanks. For a chord sheet the kinds come from ChordSheet, whose line numbers
 * are looked up by index in the split lines, so splitting must keep one entry per line of text,
 * blank ones included. Blanks may therefore be dropped only after the sorting.
 */
#include "core/theory/LyricSheetSong.h"

#include <fmt/format.h>

#include <map>
#include <set>

#include "core/text/Unicode.h"
#include "core/theory/ChordSheet.h"

namespace cadrillo {

namespace {

constexpr std::string_view separator = " \u00B7 ";
constexpr std::string_view noBreakSpace = "\u00A0";

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

bool isBlankLine(std::string_view line) {
    return text::trimWhite(line).empty();
}

}  // namespace

// Builds the line as a list of characters rather than bytes, because tab stops are counted in
// visible characters: "é" takes one column though it has two bytes.
std::string LyricSheetSong::normalizedLine(std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::vector<std::string> built;  // characters so far
    for (auto c : text::graphemes(line)) {
        if (c == "\t") {
            // A tab gives 1 to 4 blanks, up to the next multiple of 4: after "ab" it adds 2, and
            // after "abcd" a full 4.
            const std::size_t blanks = 4 - built.size() % 4;
            for (std::size_t i = 0; i < blanks; ++i)
                built.emplace_back(" ");
            continue;
        }
        std::string character;
        // Scans inside the character, since a no-break space may be joined there by combining
        // marks and would then not equal the whole cluster.
        for (std::size_t i = 0; i < c.size();) {
            if (c.substr(i).starts_with(noBreakSpace)) {
                character += ' ';
                i += noBreakSpace.size();
            } else {
                character += c[i++];
            }
        }
        built.push_back(std::move(character));
    }
    // Runs after the replacement above, so trailing no-break spaces go as well.
    while (!built.empty() && text::isWhitespace(built.back()))
        built.pop_back();
    std::string out;
    for (const auto& c : built)
        out += c;
    return out;
}

std::vector<std::string> LyricSheetSong::splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Ends on the piece without a newline after it, so "a\n" gives "a" and an empty line, and an
    // empty text gives one empty line.
    for (;;) {
        const auto end = text.find('\n', start);
        lines.push_back(
            normalizedLine(text.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

std::vector<LyricSheetLine> LyricSheetSong::tidyLines(const std::vector<LyricSheetLine>& lines) {
    std::vector<LyricSheetLine> out;
    for (const auto& line : lines) {
        if (line.kind == LyricSheetLine::Kind::blank &&
            (out.empty() || out.back().kind == LyricSheetLine::Kind::blank))
            continue;
        out.push_back(line);
    }
    // One removal is enough, because the loop above lets no two blanks stand together.
    if (!out.empty() && out.back().kind == LyricSheetLine::Kind::blank) out.pop_back();
    return out;
}

std::vector<LyricSheetLine> LyricSheetSong::linesFromLyrics(std::string_view lyrics) {
    std::vector<LyricSheetLine> lines;
    for (auto& line : splitLines(lyrics))
        lines.push_back(isBlankLine(line) ? LyricSheetLine::blank()
                                          : LyricSheetLine::words(std::move(line)));
    return tidyLines(lines);
}

std::vector<LyricSheetLine> LyricSheetSong::linesFromChordSheet(std::string_view chordSheet) {
    const ChordSheet sheet(chordSheet);
    std::set<int> chordLines;
    for (const auto& chord : sheet.chords)
        chordLines.insert(chord.line);
    // Keyed by line index; with two sections on one line the first one stays.
    std::map<int, std::string> headings;
    for (const auto& section : sheet.sections)
        headings.emplace(section.line, section.name);

    std::vector<LyricSheetLine> lines;
    const auto texts = splitLines(chordSheet);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const int index = static_cast<int>(i);
        const auto& text = texts[i];
        if (const auto heading = headings.find(index); heading != headings.end()) {
            lines.push_back(LyricSheetLine::section(heading->second));
            // "Verse: Am G" becomes the section heading, a chords line "Am G" and a blank.
            if (const auto colon = text.find(':');
                chordLines.count(index) && colon != std::string::npos) {
                // Chords after a heading's colon stand alone: a blank keeps them from pairing
                // with the words line below.
                lines.push_back(LyricSheetLine::chords(
                    std::string(text::trimWhite(std::string_view(text).substr(colon + 1)))));
                lines.push_back(LyricSheetLine::blank());
            }
        } else if (isBlankLine(text)) {
            lines.push_back(LyricSheetLine::blank());
        } else if (chordLines.count(index)) {
            lines.push_back(LyricSheetLine::chords(text));
        } else {
            lines.push_back(LyricSheetLine::words(text));
        }
    }
    return tidyLines(lines);
}

LyricSheetSong LyricSheetSong::make(const SongMeta& song, const Source& source) {
    LyricSheetSong out;
    out.title = song.title;

    std::vector<std::string> byline;
    if (!source.projectTitle.empty()) byline.push_back(source.projectTitle);
    if (source.albumTitle && !source.albumTitle->empty()) byline.push_back(*source.albumTitle);
    out.byline = text::uppercased(join(byline));

    std::vector<std::string> details;
    // The time signature is left out only when it is 4/4 and there is neither tempo nor key: 4/4
    // alone gives empty details, 3/4 alone gives "3/4".
    if (song.bpm) details.push_back(fmt::format("{} BPM", song.bpm->value()));
    if (song.key && !song.key->empty()) details.push_back(*song.key);
    if (!details.empty() || song.timeSignature != TimeSignature::fourFour)
        details.push_back(fmt::format("{}/{}", song.timeSignature.beats, song.timeSignature.unit));
    out.details = join(details);

    if (source.withChords) {
        std::set<std::string> taken;
        // The first usable shape of a name wins. An entry that is unreadable or fully muted does
        // not take the name, so a later entry for the same chord can still supply the diagram.
        for (const auto& entry : source.chordShapes)
            if (entry.shape && !entry.shape->isAllMuted() && !taken.count(entry.name)) {
                taken.insert(entry.name);
                out.shapes.push_back({entry.name, *entry.shape});
            }
    }

    // A chord sheet of nothing but white space counts as missing, and the lyrics take its place.
    out.lines = source.withChords && !text::trimWhite(source.chordSheet).empty()
                    ? linesFromChordSheet(source.chordSheet)
                    : linesFromLyrics(source.lyrics);
    return out;
}

}  // namespace cadrillo
