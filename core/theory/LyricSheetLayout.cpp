/*
 * Turns songs into pages of positioned items. paginate lays out each song from the top down and
 * asks blocks for its lines; blocks pairs chords with words, has wrap break them to the column
 * limit and works out how much height must stay together. wrap takes a chords line apart with
 * chordTokens, moves the tokens by column and rebuilds it with chordLine. Columns count graphemes
 * throughout, and placeChords later turns them into horizontal offsets for a proportional face.
 */
#include "core/theory/LyricSheetLayout.h"

#include <algorithm>
#include <cmath>

#include "core/text/Unicode.h"

namespace cadrillo::LyricSheetLayout {

namespace {

using Characters = std::vector<std::string_view>;

bool isBlankChar(std::string_view c) {
    return c == " ";
}

// An end beyond the last character is cut back, and a start beyond it gives an empty string.
std::string join(const Characters& chars, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < std::min(to, chars.size()); ++i)
        out += chars[i];
    return out;
}

// Counted in graphemes like the columns, not in bytes: a chord written with a sharp sign would
// otherwise seem too wide.
int length(const ChordToken& token) {
    return static_cast<int>(text::graphemeCount(token.text));
}

}  // namespace

int Metrics::diagramsPerRow() const {
    // Written as a negation so that NaN is caught along with zero and negative widths.
    if (!(diagramWidth > 0)) return 1;
    const double perRow = std::floor((pageWidth - 2 * margin + 18) / diagramWidth);
    // The cap comes before the cast because converting a double outside the range of int is
    // undefined. The result is at least 1, which paginate needs to advance through the shapes. The
    // default metrics give (612 - 108 + 18) / 70 = 7.46, so 7.
    return perRow >= 1 ? static_cast<int>(std::min(perRow, 1e6)) : 1;
}

// Only a space ends a token. "  C  G/B" gives C at column 2 and G/B at column 5.
std::vector<ChordToken> chordTokens(const std::string& chordsLine) {
    std::vector<ChordToken> tokens;
    bool inToken = false;
    int column = 0;
    for (const auto& c : text::graphemes(chordsLine)) {
        if (isBlankChar(c)) {
            inToken = false;
        } else if (inToken) {
            tokens.back().text += c;
        } else {
            tokens.push_back({std::string(c), column});
            inToken = true;
        }
        ++column;
    }
    return tokens;
}

// Expects tokens in column order. A token whose column is already taken moves right, with one
// blank before it so that two names never merge: Am7 at 0 and D at 2 become "Am7 D", with D now at
// column 4.
std::optional<std::string> chordLine(const std::vector<ChordToken>& tokens) {
    if (tokens.empty()) return std::nullopt;
    std::string text;
    int length = 0;
    for (const auto& token : tokens) {
        int blanks = token.column - length;
        if (length > 0) blanks = std::max(blanks, 1);
        blanks = std::max(blanks, 0);
        text.append(static_cast<std::size_t>(blanks), ' ');
        text += token.text;
        length += blanks + static_cast<int>(text::graphemeCount(token.text));
    }
    return text;
}

std::vector<Pair> wrap(const std::optional<std::string>& chords, const std::string& words,
                       int columns) {
    std::vector<ChordToken> tokens = chords ? chordTokens(*chords) : std::vector<ChordToken>{};
    Characters chars = text::graphemes(words);
    const int n = columns;
    std::vector<Pair> result;
    for (;;) {
        // The first chord that ends past the limit, even if the words fit. The pointer refers into
        // `tokens`, so it must not be used once the tokens are moved out below.
        const ChordToken* overflow = nullptr;
        for (const auto& token : tokens)
            if (token.column + length(token) > n) {
                overflow = &token;
                break;
            }
        const int count = static_cast<int>(chars.size());
        if (count <= n && !overflow) {
            result.push_back({chordLine(tokens), join(chars, 0, chars.size())});
            return result;
        }
        // The latest place to break: the start of the overflowing chord, so the chord moves down
        // whole, or the limit itself when that comes first.
        const int f = overflow && overflow->column < n ? overflow->column : n;
        int g;
        if (f < count) {
            g = 0;
            // Looks for the last blank at or before the limit; a blank exactly there lets a full
            // line through. Index 0 is left out because breaking there would consume nothing. With
            // 10 columns, "hello there world" breaks at 5, giving "hello", "there" and "world".
            for (int i = f; i > 0; --i)
                if (isBlankChar(chars[static_cast<std::size_t>(i)])) {
                    g = i;
                    break;
                }
            // A word with no blank before the limit is cut in the middle. At least one character
            // is taken, so a chord wider than the line at column 0 cannot stall the loop.
            if (g == 0) g = std::max(f, 1);
        } else {
            // The words end before the limit, so an overflowing chord is what breaks the line.
            g = std::max(overflow->column, 1);
        }
        int s;
        if (g >= count) {
            s = g;
        } else {
            // The next line starts at its first visible character. If only blanks remain, nothing
            // is carried over.
            s = count;
            for (int i = g; i < count; ++i)
                if (!isBlankChar(chars[static_cast<std::size_t>(i)])) {
                    s = i;
                    break;
                }
        }
        std::vector<ChordToken> here, next;
        for (auto& token : tokens) {
            if (token.column < g) {
                here.push_back(std::move(token));
            } else {
                // Chords move left by as much as the words do, so each stays over its syllable.
                // One that stood over the skipped blanks would land before the line and goes to
                // column 0.
                token.column = std::max(token.column - s, 0);
                next.push_back(std::move(token));
            }
        }
        // Blanks before the break are dropped from the words, but the chords keep their columns.
        std::size_t end = static_cast<std::size_t>(std::min(g, count));
        while (end > 0 && isBlankChar(chars[end - 1]))
            --end;
        result.push_back({chordLine(here), join(chars, 0, end)});
        if (s >= count)
            chars.clear();
        else
            chars.erase(chars.begin(), chars.begin() + s);
        tokens = std::move(next);
    }
}

std::vector<Block> blocks(const std::vector<LyricSheetLine>& lines, const Metrics& metrics) {
    using LK = LyricSheetLine::Kind;
    std::vector<Block> out;
    const auto wordsBlocks = [&](const std::optional<std::string>& chords,
                                 const std::string& words) {
        // Each wrapped part becomes its own block, so a page break may fall between the parts of a
        // long line but not between chords and the words under them.
        for (auto& pair : wrap(chords, words, metrics.columns)) {
            Block block;
            if (pair.chords) {
                if (pair.words.empty()) {
                    block.lines.push_back({Kind::chords(std::move(*pair.chords)), metrics.line});
                } else {
                    block.lines.push_back(
                        {Kind::chords(std::move(*pair.chords)), metrics.chordsOverWords});
                    block.lines.push_back({Kind::words(std::move(pair.words)), metrics.line});
                }
            } else {
                block.lines.push_back({Kind::words(std::move(pair.words)), metrics.line});
            }
            out.push_back(std::move(block));
        }
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        switch (line.kind) {
            case LK::section:
                out.push_back({{{Kind::section(line.text), metrics.section}}, 0, false});
                break;
            case LK::chords:
                if (i + 1 < lines.size() && lines[i + 1].kind == LK::words) {
                    wordsBlocks(line.text, lines[i + 1].text);
                    // The words line has been consumed with its chords and must not be laid out
                    // again.
                    ++i;
                } else {
                    // A chords line on its own wraps like words, each part shown as chords.
                    for (auto& pair : wrap(std::nullopt, std::string(text::trimWhite(line.text)),
                                           metrics.columns))
                        out.push_back(
                            {{{Kind::chords(std::move(pair.words)), metrics.line}}, 0, false});
                }
                break;
            case LK::words:
                wordsBlocks(std::nullopt, line.text);
                break;
            case LK::blank:
                out.push_back({{{Kind::words(""), metrics.blank}}, metrics.blank, true});
                break;
        }
    }
    for (auto& block : out)
        if (!block.isBlank) {
            // Blank blocks already carry their height; the rest get the sum of their lines here,
            // before headings add to it.
            block.keep = 0;
            for (const auto& l : block.lines)
                block.keep += l.height;
        }
    // A heading keeps with the blank lines under it and the first block after them.
    for (std::size_t i = out.size(); i-- > 0;) {
        auto& block = out[i];
        if (block.lines.empty() || block.lines.front().kind.tag != Kind::Tag::section ||
            i + 1 >= out.size())
            continue;
        std::size_t j = i + 1;
        block.keep += out[j].keep;
        while (out[j].isBlank && j + 1 < out.size()) {
            ++j;
            block.keep += out[j].keep;
        }
    }
    return out;
}

std::vector<Page> paginate(const std::vector<LyricSheetSong>& songs, const Metrics& metrics) {
    std::vector<Page> pages;
    // Positions fall from here as items are placed. By default top is 738, the header ends at 640,
    // the rule at 628.5, and the diagrams or lines start at 610.5.
    const double top = metrics.pageHeight - metrics.margin;
    const int perRow = metrics.diagramsPerRow();
    for (std::size_t k = 0; k < songs.size(); ++k) {
        const auto& song = songs[k];
        Page page{static_cast<int>(k), {}};
        const double headerBottom = top - metrics.header;
        page.items.push_back({Kind::header(static_cast<int>(k)), top, headerBottom});
        const double ruleTop = headerBottom - metrics.aboveRule;
        const double ruleBottom = ruleTop - Metrics::ruleHeight;
        page.items.push_back({Kind::rule(), ruleTop, ruleBottom});
        double y = ruleBottom - metrics.belowRule;

        const int shapeCount = static_cast<int>(song.shapes.size());
        for (int first = 0; first < shapeCount; first += perRow) {
            // The last row may be short: nine shapes at seven per row give the ranges 0 to 7 and 7
            // to 9.
            const int end = std::min(first + perRow, shapeCount);
            page.items.push_back({Kind::diagrams(first, end), y, y - metrics.diagramRow});
            y -= metrics.diagramRow;
        }

        const auto endsWithContinued = [&] {
            return !page.items.empty() && page.items.back().kind.tag == Kind::Tag::continued;
        };
        for (const auto& block : blocks(song.lines, metrics)) {
            // A block that ends exactly on the margin still fits. On a fresh continuation page the
            // block is placed even if it is too tall, since another break would only repeat the
            // same situation forever.
            if (y - block.keep < metrics.margin && !endsWithContinued()) {
                pages.push_back(std::move(page));
                // The page was moved from, so it is replaced before anything is added to it.
                page = Page{static_cast<int>(k), {}};
                page.items.push_back({Kind::continued(song.title), top, top - metrics.continued});
                y = top - metrics.continued;
            }
            if (block.isBlank) {
                // A continuation page never opens with blank space.
                if (!endsWithContinued())
                    for (const auto& l : block.lines)
                        y -= l.height;
                continue;
            }
            for (const auto& l : block.lines) {
                page.items.push_back({l.kind, y, y - l.height});
                y -= l.height;
            }
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

// Both strings must come from the same wrapped pair, because columns count from the start of that
// line.
std::vector<PlacedChord> placeChords(const std::string& chordsLine, const std::string& wordsLine,
                                     const TextMeasurer& measurer, const TextFace& words) {
    const auto chars = text::graphemes(wordsLine);
    std::vector<PlacedChord> placed;
    for (auto& token : chordTokens(chordsLine)) {
        const auto column = static_cast<std::size_t>(token.column);
        std::string prefix = join(chars, 0, column);
        // A chord at column 5 over "Hey" is measured after "Hey" and two blanks.
        if (column > chars.size()) prefix.append(column - chars.size(), ' ');
        placed.push_back({std::move(token.text), measurer.width(prefix, words)});
    }
    return placed;
}

}  // namespace cadrillo::LyricSheetLayout
