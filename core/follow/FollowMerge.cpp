/*
 * Combines fresh results with stored ones and applies single edits, with the fixed flag linking
 * the two. Edits work on a copy of the list and set the flag on the entries they change; the
 * merges then let flagged entries win over new ones. Lyric lines are paired by their normalised
 * words rather than by position, so timings survive inserted or deleted lines. Functions that
 * compare neighbours count on time order.
 */
#include "core/follow/FollowMerge.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/follow/LyricAligner.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace {

constexpr double touching = 1e-9;
// Used for a run of untimed lines that lacks a timed line before or after it to bound its room.
constexpr double secondsPerMadeUpLine = 3.0;
constexpr double shortestChord = 0.1;  // a moved start keeps this far from its neighbours

bool inside(std::ptrdiff_t index, std::size_t size) {
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

// Joins the normalised words with single spaces, so lines that differ only in spacing or in what
// normalising removes get equal keys.
std::string lineKey(std::string_view line) {
    std::string key;
    for (const auto& word : LyricAligner::words(line)) {
        if (!key.empty()) key += ' ';
        key += LyricAligner::normalizedWord(word);
    }
    return key;
}

std::vector<std::string> linesOf(const std::vector<LyricLineTiming>& timings) {
    std::vector<std::string> lines;
    lines.reserve(timings.size());
    for (const auto& t : timings)
        lines.push_back(t.line);
    return lines;
}

// The minimum of 1 gives a word that normalises to nothing its share of time, and keeps the total
// above zero for a run that has words.
double wordWeight(std::string_view word) {
    return static_cast<double>(
        std::max<std::size_t>(text::graphemeCount(LyricAligner::normalizedWord(word)), 1));
}

}  // namespace

bool FollowMerge::touches(Seconds a, Seconds b) {
    return std::abs((a - b).value()) < touching;
}

std::vector<ChordSpan> FollowMerge::merge(const std::vector<ChordSpan>& newSpans,
                                          const std::vector<ChordSpan>& oldSpans) {
    std::vector<ChordSpan> fixed;
    for (const auto& s : oldSpans)
        if (s.fixed) fixed.push_back(s);
    std::vector<ChordSpan> result;
    for (const auto& span : newSpans) {
        // Each fixed span cuts what the earlier ones left of the new span. A new span 0–10 with
        // fixed spans 2–3 and 6–7 ends as 0–2, 3–6 and 7–10.
        std::vector<ChordSpan> pieces{span};
        for (const auto& f : fixed) {
            std::vector<ChordSpan> cut;
            for (const auto& p : pieces) {
                // Spans that only meet at an end do not overlap, so the piece stays whole.
                if (!(p.start < f.end && f.start < p.end)) {
                    cut.push_back(p);
                    continue;
                }
                // The parts before and after the fixed span are kept separately. A piece the fixed
                // span covers entirely passes neither test and disappears.
                if (f.start > p.start) {
                    cut.push_back(p);
                    cut.back().end = f.start;
                }
                if (f.end < p.end) {
                    cut.push_back(p);
                    cut.back().start = f.end;
                }
            }
            pieces = std::move(cut);
        }
        // A piece of exactly the shortest length stays, whatever the rounding of its ends.
        for (auto& p : pieces)
            if ((p.end - p.start).value() > shortestPiece - touching)
                result.push_back(std::move(p));
    }
    result.insert(result.end(), fixed.begin(), fixed.end());
    // The fixed spans were appended at the end, so time order has to be restored here. On equal
    // starts the stable sort leaves a new piece ahead of a fixed span.
    std::stable_sort(result.begin(), result.end(),
                     [](const ChordSpan& a, const ChordSpan& b) { return a.start < b.start; });
    return result;
}

// Fills a table with the longest match of the remaining lines from each pair of positions, working
// from the ends, then walks it forward to collect the pairs. Time and memory grow with the product
// of the two line counts.
std::vector<std::pair<std::size_t, std::size_t>> FollowMerge::matchLines(
    const std::vector<std::string>& newLines, const std::vector<std::string>& oldLines) {
    const std::size_t n = newLines.size(), m = oldLines.size();
    std::vector<std::string> newKeys, oldKeys;
    for (const auto& l : newLines)
        newKeys.push_back(lineKey(l));
    for (const auto& l : oldLines)
        oldKeys.push_back(lineKey(l));
    // The extra row and column stay zero and stand for an exhausted list, so the i + 1 and j + 1
    // lookups need no bounds check.
    const std::size_t width = m + 1;
    std::vector<std::size_t> lengths((n + 1) * width, 0);
    auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return lengths[i * width + j]; };
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            at(i, j) = newKeys[i] == oldKeys[j] ? at(i + 1, j + 1) + 1
                                                : std::max(at(i + 1, j), at(i, j + 1));
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        if (newKeys[i] == oldKeys[j]) {
            // Equal keys can be paired at once, since doing so never shortens the best match.
            pairs.emplace_back(i++, j++);
        } else if (at(i + 1, j) < at(i, j + 1)) {
            ++j;
        } else {
            // On a tie the new line is skipped first, which settles which of several equally long
            // matches is returned.
            ++i;
        }
    }
    return pairs;
}

std::vector<LyricLineTiming> FollowMerge::mergeLyrics(
    const std::vector<LyricLineTiming>& newTimings,
    const std::vector<LyricLineTiming>& oldTimings) {
    auto merged = newTimings;
    // Only contents are replaced, so the result keeps the number and order of the new lines. A
    // fixed old line without a match is not carried over.
    for (const auto& [n, o] : matchLines(linesOf(newTimings), linesOf(oldTimings)))
        if (oldTimings[o].fixed) merged[n] = oldTimings[o];
    return merged;
}

std::vector<LyricLineTiming> FollowMerge::lyricTimings(const std::vector<LyricLineTiming>& stored,
                                                       std::string_view lyrics) {
    if (stored.empty()) return {};
    const auto lines = LyricAligner::lyricLines(lyrics);
    std::vector<std::optional<LyricLineTiming>> placed(lines.size());
    for (const auto& [current, old] : matchLines(lines, linesOf(stored)))
        placed[current] = stored[old];

    std::vector<LyricLineTiming> result(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (placed[k]) result[k] = *placed[k];
    // Works on maximal runs [a, b) of lines without a stored timing, and spreads each run's words
    // over the time between its neighbours.
    for (std::size_t a = 0; a < lines.size();) {
        if (placed[a]) {
            ++a;
            continue;
        }
        std::size_t b = a;
        while (b < lines.size() && !placed[b])
            ++b;
        const bool hasNext = b < lines.size();
        double earliest;
        if (a > 0) {
            // Runs are maximal, so line a - 1 has a stored timing.
            earliest = result[a - 1].end.value();
        } else {
            const double next = hasNext ? result[b].start.value() : 0.0;
            // A run at the top is laid out backwards from the next timed line but not below zero.
            // Two lines before a start at 10 s begin at 4 s; before a start at 5 s they begin at
            // 0. With no timed line at all the run starts at 0.
            earliest = std::max(next - secondsPerMadeUpLine * static_cast<double>(b), 0.0);
        }
        const double latest = hasNext
                                  ? result[b].start.value()
                                  : earliest + secondsPerMadeUpLine * static_cast<double>(b - a);
        double total = 0;
        std::vector<std::vector<std::string>> runWords;
        for (std::size_t k = a; k < b; ++k) {
            runWords.push_back(LyricAligner::words(lines[k]));
            for (const auto& w : runWords.back())
                total += wordWeight(w);
        }
        // If the neighbours overlap the room is zero, and all words of the run get the same time
        // instead of running backwards.
        const double room = std::max(latest, earliest) - earliest;
        double cursor = earliest;
        for (std::size_t k = a; k < b; ++k) {
            LyricLineTiming& timing = result[k];
            timing.line = lines[k];
            for (const auto& w : runWords[k - a]) {
                timing.words.emplace_back(cursor);
                timing.heard.push_back(false);
                // The total covers the whole run, so the cursor carries on from line to line. In a
                // room of 10 s, words of weight 2 and 3 starting at 0 put the second at 4 s.
                cursor += room * wordWeight(w) / total;
            }
            // A line without words gets zero length at the cursor and takes no room.
            timing.start = timing.words.empty() ? Seconds(cursor) : timing.words.front();
            timing.end = Seconds(cursor);
            timing.fixed = false;
        }
        a = b;
    }
    return result;
}

std::vector<ChordSpan> FollowMerge::knownChords(const std::vector<ChordSpan>& spans,
                                                const std::unordered_set<std::string>& names) {
    if (names.empty()) return spans;
    std::vector<ChordSpan> kept;
    for (const auto& s : spans)
        if (names.count(s.chord)) kept.push_back(s);
    return kept;
}

std::vector<ChordSpan> FollowMerge::setChord(std::vector<ChordSpan> spans, std::ptrdiff_t index,
                                             const std::string& chord,
                                             const std::optional<std::string>& shape) {
    if (!inside(index, spans.size())) return spans;
    auto& span = spans[static_cast<std::size_t>(index)];
    span.chord = chord;
    span.shape = shape;
    // Marks the chord as the user's, so a later merge cuts new spans around it.
    span.fixed = true;
    return spans;
}

std::vector<ChordSpan> FollowMerge::splitSpan(std::vector<ChordSpan> spans, std::ptrdiff_t index,
                                              const std::string& chord,
                                              const std::optional<std::string>& shape) {
    if (!inside(index, spans.size())) return spans;
    auto& span = spans[static_cast<std::size_t>(index)];
    const Seconds mid = (span.start + span.end) * 0.5;
    ChordSpan second{mid, span.end, chord, shape, true};
    // Shortened before the insert, which may reallocate the list and leave the span reference
    // dangling.
    span.end = mid;
    span.fixed = true;
    spans.insert(spans.begin() + index + 1, std::move(second));
    return spans;
}

std::vector<ChordSpan> FollowMerge::removeSpan(std::vector<ChordSpan> spans, std::ptrdiff_t index) {
    if (!inside(index, spans.size())) return spans;
    const auto i = static_cast<std::size_t>(index);
    // Copied first, because after the erase position i holds the following span.
    const Seconds s = spans[i].start, e = spans[i].end;
    spans.erase(spans.begin() + index);
    const bool hasFollowing = i < spans.size() && touches(spans[i].start, e);
    // With no span touching on the left, a following span that touches is pulled back over the
    // hole. If neither side touches, the gap stays.
    if (i == 0 || !touches(spans[i - 1].end, s)) {
        if (hasFollowing) {
            spans[i].start = s;
            spans[i].fixed = true;
        }
        return spans;
    }
    auto& previous = spans[i - 1];
    previous.end = e;
    previous.fixed = true;
    // The previous span now meets the following one, so equal chords become one span. Removing G
    // from C 0–2, G 2–4, C 4–6 leaves C 0–6.
    if (hasFollowing && spans[i].chord == previous.chord) {
        previous.end = spans[i].end;
        spans.erase(spans.begin() + index);
    }
    return spans;
}

std::vector<ChordSpan> FollowMerge::moveStart(std::vector<ChordSpan> spans, std::ptrdiff_t index,
                                              const std::optional<BeatGrid>& grid, Seconds time) {
    if (!inside(index, spans.size())) return spans;
    const auto i = static_cast<std::size_t>(index);
    // Snapping comes before the limits, so a start held back by a neighbour may lie off the beat.
    if (grid) time = grid->nearestHalfBeat(time);
    auto& span = spans[i];
    double lower = 0;
    bool previousTouches = false;
    if (i > 0) {
        const auto& previous = spans[i - 1];
        previousTouches = touches(previous.end, span.start);
        // A touching previous span can be shortened down to shortestChord. One that ends earlier
        // is not changed, so its end is a limit too.
        lower = previousTouches
                    ? previous.start.value() + shortestChord
                    : std::max(previous.start.value() + shortestChord, previous.end.value());
    }
    const double upper = span.end.value() - shortestChord;
    // The upper limit is applied last and wins when a short span leaves no room between the two.
    // The result is rounded to whole milliseconds.
    const double start = std::round(std::min(upper, std::max(time.value(), lower)) * 1000) / 1000;
    span.start = Seconds(start);
    span.fixed = true;
    // A shared boundary moves as one, so no gap or overlap opens between the two spans.
    if (previousTouches) {
        spans[i - 1].end = Seconds(start);
        spans[i - 1].fixed = true;
    }
    return spans;
}

std::vector<LyricLineTiming> FollowMerge::shiftLine(std::vector<LyricLineTiming> timings,
                                                    std::ptrdiff_t index, Seconds amount) {
    if (!inside(index, timings.size())) return timings;
    const auto i = static_cast<std::size_t>(index);
    auto& line = timings[i];
    // Both limits are shifts, not times. A line at 10–12 between an end at 9 and a start at 13 can
    // move by -1 to 1, so an amount of 3 becomes 1. The last line has no upper limit.
    const double lower = (i > 0 ? timings[i - 1].end.value() : 0.0) - line.start.value();
    const double upper = (i + 1 < timings.size() ? timings[i + 1].start.value()
                                                 : std::numeric_limits<double>::infinity()) -
                         line.end.value();
    // When the neighbours leave less room than the line needs, upper falls below lower; the outer
    // max then makes the lower limit decide.
    const double shift = std::min(std::max(lower, upper), std::max(amount.value(), lower));
    line.start += Seconds(shift);
    line.end += Seconds(shift);
    for (auto& w : line.words)
        w += Seconds(shift);
    line.fixed = true;
    return timings;
}

}  // namespace cadrillo
