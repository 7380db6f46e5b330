/*
 * Builds the rows in three passes: pair words with their times, give each chord start to a word or
 * to a gap between lines, then emit gaps and lines in turn. The emitting pass moves the words out,
 * so all chords must be handed out before it. The static lookups work on finished rows or on raw
 * spans and share no state with the building.
 */
#include "core/follow/FollowSheet.h"

#include <algorithm>

#include "core/theory/LyricText.h"

namespace cadrillo {

namespace {

constexpr double shortestGap = 4.0;  // seconds without words that make an instrumental row
constexpr double grace = 0.5;        // a chord just after a line still belongs to it
constexpr double leadIn = 1.0;       // a chord this close before a line belongs to it

struct Gap {
    Seconds start{0};
    Seconds end{0};
    std::vector<FollowSheet::ChordMark> marks;
};

// The word of the line in progress at t: the last one started, or the first.
FollowSheet::Word* wordAt(std::vector<FollowSheet::Word>& words, Seconds t) {
    if (words.empty()) return nullptr;
    for (auto it = words.rbegin(); it != words.rend(); ++it)
        if (it->start <= t) return &*it;
    return &words.front();
}

}  // namespace

FollowSheet::FollowSheet(const std::vector<LyricLineTiming>& lines,
                         const std::vector<ChordSpan>& spans) {
    const std::size_t n = lines.size();
    std::vector<std::vector<Word>> words(n);
    for (std::size_t k = 0; k < n; ++k) {
        const auto texts = LyricText::words(lines[k].line);
        // Texts and times are paired by position; a surplus on either side is left out.
        const std::size_t paired = std::min(texts.size(), lines[k].words.size());
        for (std::size_t w = 0; w < paired; ++w)
            words[k].push_back({texts[w], lines[k].words[w], {}});
    }

    Seconds lastChordEnd{0};
    for (const auto& s : spans)
        lastChordEnd = std::max(lastChordEnd, s.end);

    // Entry k is the gap before line k and entry n the one after the last line. An unset entry
    // means the gap is too short for a row.
    std::vector<std::optional<Gap>> gaps(n + 1);
    for (std::size_t k = 0; k <= n; ++k) {
        // The opening gap counts from the first chord, not from zero. With a first chord at 3 s
        // and the first line at 6 s it lasts 3 s, too short for a row.
        Seconds from =
            k == 0 ? (spans.empty() ? Seconds(0) : spans.front().start) : lines[k - 1].end;
        Seconds to = k < n ? lines[k].start : std::max(from, lastChordEnd);
        // Without lines the single gap is kept whatever its length, so that every chord has a
        // place.
        if (n == 0 || (to - from).value() >= shortestGap) gaps[k] = Gap{from, to, {}};
    }

    for (const auto& span : spans) {
        const ChordMark mark{span.chord, span.start};
        const Seconds t = span.start;
        auto holding = std::find_if(lines.begin(), lines.end(), [&](const LyricLineTiming& l) {
            return l.start <= t && t < l.end + Seconds(grace);
        });
        if (holding != lines.end()) {
            if (auto* w = wordAt(words[holding - lines.begin()], t)) w->chords.push_back(mark);
            continue;
        }
        auto next = std::find_if(lines.begin(), lines.end(),
                                 [&](const LyricLineTiming& l) { return t < l.start; });
        // The same number names the next line and the gap before it. With no next line it is n,
        // the closing gap.
        const auto slot = static_cast<std::size_t>(next - lines.begin());
        std::vector<Word>* target = nullptr;
        // Tested before the gap, so a pickup chord goes on the first word even if a row of chords
        // precedes the line. For a line at 20 s, a chord at 19.2 s joins it, while one at 15 s
        // goes to the gap.
        if (next != lines.end() && (next->start - t).value() <= leadIn) {
            target = &words[slot];
        } else if (gaps[slot]) {
            gaps[slot]->marks.push_back(mark);
            continue;
        } else if (next != lines.end()) {
            // The gap is too short for a row, so the chord moves to the first word of the next
            // line.
            target = &words[slot];
        } else if (n > 0) {
            // Past the last line, with no room for a row of its own.
            auto& last = words[n - 1];
            if (!last.empty()) last.back().chords.push_back(mark);
            continue;
        }
        // A line without paired words has nowhere to show a mark.
        if (target && !target->empty()) target->front().chords.push_back(mark);
    }

    auto addGapRows = [&](const std::optional<Gap>& gap) {
        if (!gap || gap->marks.empty()) return;
        // Rows of one gap follow on without holes: each ends where the next one's first chord
        // starts. Ten chords give rows of eight and two, with the first ending at the ninth
        // chord's start.
        for (std::size_t from = 0; from < gap->marks.size(); from += chordsPerRow) {
            const std::size_t to = std::min(from + chordsPerRow, gap->marks.size());
            Instrumental row;
            // The first row begins with the gap itself, so it becomes current before its first
            // chord sounds.
            row.start = from == 0 ? gap->start : gap->marks[from].start;
            row.end = to < gap->marks.size() ? gap->marks[to].start : gap->end;
            row.chords.assign(gap->marks.begin() + static_cast<std::ptrdiff_t>(from),
                              gap->marks.begin() + static_cast<std::ptrdiff_t>(to));
            rows.emplace_back(std::move(row));
        }
    };
    for (std::size_t k = 0; k < n; ++k) {
        addGapRows(gaps[k]);
        rows.emplace_back(Line{k, lines[k].start, lines[k].end, std::move(words[k])});
    }
    addGapRows(gaps[n]);
}

Seconds FollowSheet::start(const Row& row) {
    return std::visit([](const auto& r) { return r.start; }, row);
}

std::optional<std::size_t> FollowSheet::rowIndex(const std::vector<Row>& rows, Seconds time) {
    // Searching from the end relies on rows in start order, and picks the later of two rows that
    // start together.
    for (std::size_t k = rows.size(); k-- > 0;)
        if (start(rows[k]) <= time) return k;
    return std::nullopt;
}

bool FollowSheet::hasContent(const std::vector<LyricLineTiming>& lines,
                             const std::vector<ChordSpan>& spans, bool lyricsHaveLines) {
    if (!lines.empty()) return true;
    // Lyrics that have lines but no timings yet give no sheet, even when chords exist; chords
    // alone count only if there are no lyric lines.
    if (lyricsHaveLines) return false;
    return !spans.empty();
}

std::optional<ChordSpan> FollowSheet::chordAt(const std::vector<ChordSpan>& spans, Seconds time) {
    // Going backwards makes the later span win where two overlap.
    for (auto it = spans.rbegin(); it != spans.rend(); ++it)
        if (it->start <= time && time < it->end) return *it;
    return std::nullopt;
}

std::optional<ChordSpan> FollowSheet::nextChord(const std::vector<ChordSpan>& spans, Seconds time) {
    for (const auto& s : spans)
        if (s.start > time) return s;
    return std::nullopt;
}

}  // namespace cadrillo
