/*
 * Builds the marked chord sheet from plain text. The text is parsed, the key finder analyses the
 * result, and its markers and outside chords are grouped by line number; one pass over the lines
 * then joins them. When there is no analysis, the lines still come out, just without markers,
 * tints or help.
 */
#include "app/songtools/ChordSheetMarkup.h"

#include "core/text/Unicode.h"

namespace cadrillo {

std::map<int, std::vector<OutsideChord>> ChordSheetMarkup::outsideChordsByLine(
    const ChordSheet& sheet, const std::vector<OutsideChord>& outside) {
    std::map<int, std::vector<OutsideChord>> byLine;
    for (const OutsideChord& chord : outside) {
        // The same check covers of(), which later indexes the sheet's chords by these numbers
        // without testing them again.
        if (chord.chordIndex < 0 || chord.chordIndex >= static_cast<int>(sheet.chords.size()))
            continue;
        byLine[sheet.chords[static_cast<std::size_t>(chord.chordIndex)].line].push_back(chord);
    }
    return byLine;
}

ChordSheetMarkup ChordSheetMarkup::of(std::string_view text) {
    const ChordSheet sheet(text);
    const auto analysis = KeyFinder::analyze(sheet);
    std::map<int, std::string> markers;
    std::map<int, std::vector<OutsideChord>> outside;
    if (analysis) {
        markers = analysis->lineMarkers(sheet.chords);
        outside = outsideChordsByLine(sheet, analysis->outsideChords);
    }
    ChordSheetMarkup markup;
    for (std::size_t index = 0; index < sheet.lines.size(); ++index) {
        const int number = static_cast<int>(index);
        Line line;
        line.text = sheet.lines[index].empty() ? std::string(" ") : sheet.lines[index];
        if (const auto found = markers.find(number); found != markers.end())
            line.marker = found->second;
        // Counted in graphemes to match the chords' columns; a byte count would be too large after
        // an accented letter. In "Am G", 4 characters long, a chord at column 3 with length 1 just
        // fits and tints the range 3 to 4.
        const int characters = static_cast<int>(text::graphemes(line.text).size());
        if (const auto found = outside.find(number); found != outside.end()) {
            for (const OutsideChord& chord : found->second) {
                const auto& placed = sheet.chords[static_cast<std::size_t>(chord.chordIndex)];
                // The break goes in only between explanations, so the help has no blank first or
                // last line.
                if (!line.help.empty()) line.help += "\n";
                line.help += placed.symbol.description() + ": " + chord.text();
                // A chord that does not fit its line is explained but not tinted.
                if (placed.column >= 0 && placed.length >= 0 &&
                    placed.column + placed.length <= characters)
                    line.tinted.emplace_back(placed.column, placed.column + placed.length);
            }
        }
        markup.lines.push_back(std::move(line));
    }
    return markup;
}

}  // namespace cadrillo
