/*
 * Cuts lyrics into lines and words and recognises section headings by comparing what is left of a
 * line with ChordSheet's section words. A line is trimmed before it is tested, and the words test
 * uses the same splitting as words().
 */
#include "core/theory/LyricText.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "core/text/TextLines.h"
#include "core/text/TrimCodePoints.h"
#include "core/text/Unicode.h"
#include "core/theory/ChordSheet.h"

namespace cadrillo {

namespace {

bool isBlank(std::int32_t c) {
    return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

bool isBracketOrBlank(std::int32_t c) {
    return c == '[' || c == ']' || c == '(' || c == ')' || c == ':' || isBlank(c);
}

bool isDigitOrBlank(std::int32_t c) {
    return u_charType(c) == U_DECIMAL_DIGIT_NUMBER || isBlank(c);
}

}  // namespace

std::vector<std::string> LyricText::lyricLines(std::string_view text) {
    std::vector<std::string> lines;
    for (auto piece : TextLines::splitAtLineBreaks(text)) {
        const auto line = text::trimSpaces(piece);
        // The last test drops lines that still hold white space after trimming but have no word.
        if (line.empty() || isSectionHeading(line) || text::whitespaceSeparated(line).empty())
            continue;
        lines.emplace_back(line);
    }
    return lines;
}

bool LyricText::isSectionHeading(std::string_view line) {
    // Brackets must go before digits: "(Verse 2):" becomes "verse 2" and then "verse". The
    // comparison is with the whole remainder, so "chorus of angels" is no heading.
    const std::string lower = text::lowercased(line);
    const auto core =
        text::trimCodePoints(text::trimCodePoints(lower, isBracketOrBlank), isDigitOrBlank);
    const auto& known = ChordSheet::sectionWords();
    return std::find(known.begin(), known.end(), core) != known.end();
}

std::vector<std::string> LyricText::words(std::string_view text) {
    const auto pieces = text::whitespaceSeparated(text);
    return {pieces.begin(), pieces.end()};
}

}  // namespace cadrillo
