/*
 * Reads chords-over-lyrics text in one pass over its lines. Each line is tested as a heading
 * first, bracketed, bare or ending in a colon, and then as a line of chords; what fits neither
 * stays in the list of lines alone. readChordLine judges a line as a whole by how many of its
 * words are chords, so a lyric word that happens to spell a chord is not picked up by itself. Text
 * is cut into graphemes, so columns and lengths count visible characters, not bytes. A section
 * stores the number of chords read before it, so sections and chords must be added in reading
 * order.
 */
#include "core/theory/ChordSheet.h"

#include <algorithm>

#include "core/text/Unicode.h"

namespace cadrillo {

namespace {

using Clusters = std::vector<std::string_view>;

bool isSeparatorCharacter(std::string_view c) {
    static constexpr std::string_view separators[] = {"|", "-", "\u2013", "\u2014", "/", ".", ",",
                                                      ":", ";", "(",      ")",      "[", "]"};
    return std::find(std::begin(separators), std::end(separators), c) != std::end(separators);
}

// "x2", "X4", "×3".
bool isRepeatMark(std::string_view token) {
    const auto chars = text::graphemes(token);
    // A lone "x" is no repeat mark; at least one digit has to follow.
    if (chars.size() < 2) return false;
    if (chars[0] != "x" && chars[0] != "X" && chars[0] != "\u00D7") return false;
    return std::all_of(chars.begin() + 1, chars.end(), text::isNumeric);
}

// Such tokens count neither as chords nor as words in readChordLine, so "| Am | F |" has two
// words.
bool isSeparatorToken(std::string_view token) {
    if (token == "N.C." || token == "N.C" || token == "NC") return true;
    if (isRepeatMark(token)) return true;
    const auto chars = text::graphemes(token);
    // all_of is true for an empty range, so the empty token is ruled out first.
    return !chars.empty() && std::all_of(chars.begin(), chars.end(), isSeparatorCharacter);
}

// Pieces between U+0020 spaces, empty pieces dropped.
std::vector<std::string_view> splitAtSpaces(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // At the last piece end equals the size, so start becomes size + 1 and the loop stops. The
    // pieces are views, so the text must outlive them.
    while (start <= text.size()) {
        auto end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string joinClusters(Clusters::const_iterator begin, Clusters::const_iterator end) {
    std::string out;
    for (auto it = begin; it != end; ++it)
        out += *it;
    return out;
}

// The chords of a chord line, or nothing when the line reads as lyrics.
std::vector<ChordSheet::Chord> readChordLine(std::string_view text, int line, int offset) {
    // offset is the column where text starts within its line; it is above 0 for chords behind a
    // heading's colon.
    const auto chars = text::graphemes(text);
    std::vector<ChordSheet::Chord> chords;
    int words = 0;
    std::size_t i = 0;
    while (i < chars.size()) {
        if (text::isWhitespace(chars[i])) {
            ++i;
            continue;
        }
        std::size_t begin = i;
        while (i < chars.size() && !text::isWhitespace(chars[i]))
            ++i;
        std::size_t end = i;
        if (isSeparatorToken(joinClusters(chars.begin() + static_cast<std::ptrdiff_t>(begin),
                                          chars.begin() + static_cast<std::ptrdiff_t>(end))))
            continue;
        // Moving begin past the punctuation makes the column point at the chord itself: in "(Am)
        // F", Am has column 1 and length 2, and F has column 6.
        while (begin < end && (chars[begin] == "(" || chars[begin] == "[" || chars[begin] == "|"))
            ++begin;
        while (end > begin &&
               (chars[end - 1] == ")" || chars[end - 1] == "|" || chars[end - 1] == "]" ||
                chars[end - 1] == "." || chars[end - 1] == "," || chars[end - 1] == ";"))
            --end;
        if (begin == end) continue;
        const std::string word = joinClusters(chars.begin() + static_cast<std::ptrdiff_t>(begin),
                                              chars.begin() + static_cast<std::ptrdiff_t>(end));
        // Tested again because stripping can uncover a separator: "(x2)" becomes "x2".
        if (isSeparatorToken(word)) continue;
        ++words;
        if (auto symbol = ChordSymbol::parse(word))
            chords.push_back({std::move(*symbol), line, offset + static_cast<int>(begin),
                              static_cast<int>(end - begin)});
    }
    const int found = static_cast<int>(chords.size());
    // One or two words must all be chords; from three words on, half is enough. Two chords in four
    // words pass, one in three does not.
    const bool isChordLine = found > 0 && ((words >= 3 && 2 * found >= words) ||
                                           (words >= 1 && words <= 2 && found == words));
    if (!isChordLine) chords.clear();
    return chords;
}

}  // namespace

const std::vector<std::string>& ChordSheet::sectionWords() {
    // Entries must be lower case, since they are compared with lowercased text.
    static const std::vector<std::string> words{
        "intro",  "verse",     "prechorus", "pre-chorus", "chorus",       "bridge",
        "middle", "middle 8",  "outro",     "solo",       "interlude",    "refrain",
        "hook",   "breakdown", "coda",      "tag",        "instrumental", "turnaround"};
    return words;
}

bool ChordSheet::isSectionHeading(std::string_view text) {
    // Kept in a variable because words holds views into it.
    const std::string lower = text::lowercased(text);
    auto words = splitAtSpaces(lower);
    // The repeat mark is dropped before the number, so "Chorus 2 x2" shrinks to "chorus", while
    // "Chorus x2 2" keeps its "x2" and fails. "Middle 8" loses its 8 and matches "middle".
    if (!words.empty() && isRepeatMark(words.back())) words.pop_back();
    if (!words.empty()) {
        const auto chars = text::graphemes(words.back());
        if (std::all_of(chars.begin(), chars.end(), text::isNumeric)) words.pop_back();
    }
    std::string joined;
    for (auto w : words) {
        if (!joined.empty()) joined += ' ';
        joined += w;
    }
    const auto& known = sectionWords();
    return std::find(known.begin(), known.end(), joined) != known.end();
}

ChordSheet::ChordSheet(std::string_view text) {
    std::size_t start = 0;
    // Empty text gives one empty line, and a final line break gives an empty last line.
    while (true) {
        auto end = text.find('\n', start);
        auto line = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }

    auto addSection = [this](std::string_view name, int line) {
        // Takes the chord count at this moment, so a heading must be added before the chords on
        // its own line.
        sections.push_back({std::string(name), line, static_cast<int>(chords.size())});
    };
    auto addChords = [this](std::vector<Chord> found) {
        for (auto& c : found)
            chords.push_back(std::move(c));
    };

    for (std::size_t index = 0; index < lines.size(); ++index) {
        const int L = static_cast<int>(index);
        const std::string_view line = lines[index];
        const auto T = text::trimSpaces(line);
        if (T.empty()) continue;

        const auto tChars = text::graphemes(T);
        if (tChars.size() > 2 && tChars.front() == "[" && tChars.back() == "]") {
            const auto inner = T.substr(1, T.size() - 2);
            // "[Am] [F]" has brackets inside and "[Am]" is a chord, so both go on to the chord
            // test. Other bracketed text is a heading even without a known section word.
            if (inner.find('[') == std::string_view::npos &&
                inner.find(']') == std::string_view::npos && !ChordSymbol::parse(inner)) {
                addSection(text::trimSpaces(inner), L);
                continue;
            }
        }

        if (isSectionHeading(T)) {
            addSection(T, L);
            continue;
        }

        const auto lineChars = text::graphemes(line);
        const auto colon = std::find(lineChars.begin(), lineChars.end(), ":");
        if (colon != lineChars.end()) {
            // Two positions for one colon: the grapheme index gives columns, the byte offset cuts
            // the string. In "Réfrain:" with a two-byte é they are 7 and 8.
            const auto colonIndex = static_cast<std::size_t>(colon - lineChars.begin());
            std::size_t colonByte = 0;
            for (std::size_t i = 0; i < colonIndex; ++i)
                colonByte += lineChars[i].size();
            const auto label = text::trimSpaces(line.substr(0, colonByte));
            const auto after = line.substr(colonByte + 1);
            const auto rest = text::trimSpaces(after);
            if (isSectionHeading(label)) {
                addSection(label, L);
                // In "Verse: Am" the colon is at 5, so the offset is 6 and Am, at 1 in the rest,
                // gets column 7.
                addChords(readChordLine(after, L, static_cast<int>(colonIndex) + 1));
                continue;
            }
            // A looser test for labels with nothing after the colon: up to three words, none a
            // chord, one a section word, as in "Guitar solo:".
            if (rest.empty()) {
                const auto words = splitAtSpaces(label);
                const bool fewWords = !words.empty() && words.size() <= 3;
                const bool noChord = std::none_of(words.begin(), words.end(), [](auto w) {
                    return ChordSymbol::parse(w).has_value();
                });
                const bool namesSection = std::any_of(words.begin(), words.end(), [](auto w) {
                    const auto& known = sectionWords();
                    return std::find(known.begin(), known.end(), text::lowercased(w)) !=
                           known.end();
                });
                if (fewWords && noChord && namesSection) {
                    addSection(label, L);
                    continue;
                }
            }
        }
        addChords(readChordLine(line, L, 0));
    }
    isOrdered = true;
}

ChordSheet ChordSheet::fromSymbols(const std::vector<ChordSymbol>& symbols) {
    ChordSheet sheet;
    sheet.isOrdered = false;
    for (std::size_t i = 0; i < symbols.size(); ++i)
        sheet.chords.push_back({symbols[i], static_cast<int>(i), 0,
                                static_cast<int>(text::graphemeCount(symbols[i].description()))});
    return sheet;
}

std::optional<ChordSheet::Section> ChordSheet::section(int forChord) const {
    // Searching backwards lets the later of two headings with the same count win. With counts 0,
    // 4, 4, chord 3 belongs to the first section and chord 4 to the third.
    for (auto it = sections.rbegin(); it != sections.rend(); ++it)
        if (it->firstChord <= forChord) return *it;
    return std::nullopt;
}

}  // namespace cadrillo
