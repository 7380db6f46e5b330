/*
 * Gives lyric words their times by pairing them with heard words, then filling in the rest. align
 * normalises both word lists and hands them to match, whose pairs become the first times in one
 * flat list of TimedWord. keepLinesTogether may clear some of those times, and fillTimes treats
 * what is left as anchors. The order matters: fillTimes needs at least one anchor, and which words
 * count as heard must be noted before it runs. The spell-out formatter is the one state shared
 * between calls.
 */
#include "core/follow/LyricAligner.h"

#include <unicode/rbnf.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "core/text/CodePoints.h"
#include "core/text/ICUText.h"
#include "core/text/Unicode.h"
#include "core/text/WholeNumber.h"

namespace cadrillo {

namespace {

// Keeps the code points whose general category is in the mask.
std::string keepCategories(std::string_view text, std::uint32_t mask) {
    std::string out;
    for (const text::CodePoint c : text::CodePoints(text))
        if (c.isValid() && (U_GET_GC_MASK(c.value) & mask) != 0) out.append(c.bytes);
    return out;
}

// English words for a number, by the one spell-out formatter all aligners share.
std::optional<std::string> spelledOut(std::int64_t number) {
    // The lock covers the formatting as well as the creation, so threads take turns with the
    // shared formatter. tried is set before the attempt, so a failed creation is not repeated and
    // later calls return nullopt.
    static std::mutex lock;
    static std::unique_ptr<icu::RuleBasedNumberFormat> formatter;
    static bool tried = false;
    std::scoped_lock guard(lock);
    if (!tried) {
        tried = true;
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT,
                                                                 icu::Locale("en_US"), status);
        if (U_SUCCESS(status)) formatter = std::move(made);
    }
    if (!formatter) return std::nullopt;
    icu::UnicodeString words;
    formatter->format(static_cast<int64_t>(number), words);
    if (words.isEmpty()) return std::nullopt;
    return text::toUTF8(words);
}

bool isASCIIDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Numbers each distinct word by its first appearance.
std::vector<std::size_t> numbered(const std::vector<std::string>& words,
                                  std::vector<std::string_view>& distinct) {
    // distinct holds views into words, so words must outlive it unchanged. The words la, la, oh
    // get the ids 0, 0, 1.
    std::unordered_map<std::string_view, std::size_t> seen;
    std::vector<std::size_t> ids;
    ids.reserve(words.size());
    for (const auto& w : words) {
        auto [it, added] = seen.emplace(w, distinct.size());
        if (added) distinct.push_back(w);
        ids.push_back(it->second);
    }
    return ids;
}

enum Move : std::uint8_t { diagonal, up, left };

// Skipping a lyric word and a heard word together costs 0.8, less than the 1 an unlike pair costs,
// so unlike words are left unmatched rather than paired.
constexpr double unheardLyricCost = 0.5;
constexpr double unusedHeardCost = 0.3;
constexpr double slot = 0.3;  // seconds given to a word placed without room to share

// A line's heard words may lie this many times the take's usual step apart, and never
// less than a held word's second.
constexpr double stepsAllowed = 4;
constexpr double leastStep = 1.0;

// Takes a copy because nth_element reorders it, and needs at least one value. An even count gives
// the upper of the middle two: 1, 2, 3, 4 gives 3.
double median(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

double endOrStart(const LyricAligner::TimedWord& w) {
    return w.end ? *w.end : *w.start;
}

}  // namespace

std::string LyricAligner::normalizedWord(std::string_view word) {
    std::string kept =
        keepCategories(text::lowercased(word),
                       U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK | U_GC_NL_MASK | U_GC_NO_MASK);
    // Punctuation is gone by now, so "1,000" is tested as 1000. A word that mixes digits and
    // letters, such as 2nd, keeps its digits, as does a number that cannot be parsed or spelled
    // out.
    if (isASCIIDigits(kept))
        if (auto number = text::parseWholeNumber(kept))
            if (auto words = spelledOut(*number)) {
                std::string letters = keepCategories(*words, U_GC_L_MASK | U_GC_M_MASK);
                if (!letters.empty()) return letters;
            }
    return kept;
}

std::size_t LyricAligner::editDistance(std::string_view a, std::string_view b) {
    const auto x = text::graphemes(a);
    const auto y = text::graphemes(b);
    std::vector<std::size_t> row(y.size() + 1);
    for (std::size_t j = 0; j <= y.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= x.size(); ++i) {
        // One row serves the whole table. row[j] still holds the previous row's value until it is
        // written, so above is read first and becomes the next column's diagonal.
        std::size_t diagonalValue = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= y.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min(
                {above + 1, row[j - 1] + 1, diagonalValue + (x[i - 1] == y[j - 1] ? 0u : 1u)});
            diagonalValue = above;
        }
    }
    return row[y.size()];
}

int LyricAligner::wordScore(std::string_view a, std::string_view b) {
    // Two empty words are equal as strings, so this test comes first to keep words that normalise
    // to nothing from matching.
    if (a.empty() || b.empty()) return -1;
    if (a == b) return 2;
    const auto x = text::graphemes(a);
    const auto y = text::graphemes(b);
    if (x.size() > 3 && y.size() > 3) {
        const auto& shorter = x.size() < y.size() ? x : y;
        const auto& longer = x.size() < y.size() ? y : x;
        if (std::equal(shorter.begin(), shorter.end(), longer.begin())) return 1;
    }
    // Different first characters rule a pair out even at one edit, as with light and night.
    // Otherwise one edit is allowed per three characters of the longer word: cat and cut pass with
    // 3 <= 3, go and gi fail with 3 <= 2.
    if (x.front() != y.front()) return -1;
    const std::size_t d = editDistance(a, b);
    return 3 * d <= std::max(x.size(), y.size()) ? 1 : -1;
}

std::vector<std::optional<std::size_t>> LyricAligner::match(
    const std::vector<std::string>& lyricWords, const std::vector<std::string>& heardWords) {
    const std::size_t n = lyricWords.size(), m = heardWords.size();
    std::vector<std::optional<std::size_t>> matches(n);
    if (n == 0 || m == 0) return matches;

    // Choruses repeat, and so does speech: score each distinct pair once.
    std::vector<std::string_view> lyricDistinct, heardDistinct;
    const auto lyricIds = numbered(lyricWords, lyricDistinct);
    const auto heardIds = numbered(heardWords, heardDistinct);
    std::vector<std::int8_t> scores(lyricDistinct.size() * heardDistinct.size());
    for (std::size_t a = 0; a < lyricDistinct.size(); ++a)
        for (std::size_t b = 0; b < heardDistinct.size(); ++b)
            scores[a * heardDistinct.size() + b] =
                static_cast<std::int8_t>(wordScore(lyricDistinct[a], heardDistinct[b]));
    auto score = [&](std::size_t i, std::size_t j) {
        return scores[lyricIds[i] * heardDistinct.size() + heardIds[j]];
    };

    // Column j of row i is the best total for the first i lyric words against the first j heard
    // words. Two rows of totals are enough, but the walk back needs the moves of the whole table.
    const std::size_t width = m + 1;
    std::vector<std::uint8_t> moves((n + 1) * width, left);
    std::vector<double> previous(width), current(width);
    for (std::size_t j = 0; j <= m; ++j)
        previous[j] = -unusedHeardCost * static_cast<double>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        current[0] = -unheardLyricCost * static_cast<double>(i);
        moves[i * width] = up;
        for (std::size_t j = 1; j <= m; ++j) {
            const double diagonalValue = previous[j - 1] + score(i - 1, j - 1);
            const double upValue = previous[j] - unheardLyricCost;
            const double leftValue = current[j - 1] - unusedHeardCost;
            std::uint8_t move;
            // Ties go to the pairing first, then to skipping the lyric word.
            if (diagonalValue >= upValue && diagonalValue >= leftValue) {
                current[j] = diagonalValue;
                move = diagonal;
            } else if (upValue >= leftValue) {
                current[j] = upValue;
                move = up;
            } else {
                current[j] = leftValue;
                move = left;
            }
            moves[i * width + j] = move;
        }
        std::swap(previous, current);
    }

    // Walks back from the last cell until either list runs out; lyric words left then stay
    // unmatched. A diagonal step lowers both indices, so no heard word is used twice.
    for (std::size_t i = n, j = m; i > 0 && j > 0;) {
        switch (moves[i * width + j]) {
            case up:
                --i;
                break;
            case left:
                --j;
                break;
            default:
                if (score(i - 1, j - 1) >= 1) matches[i - 1] = j - 1;
                --i;
                --j;
        }
    }
    return matches;
}

void LyricAligner::keepLinesTogether(std::vector<TimedWord>& words) {
    std::vector<std::size_t> anchors;
    for (std::size_t k = 0; k < words.size(); ++k)
        if (words[k].start) anchors.push_back(k);
    // A step is the gap between starts divided by the distance in words, so unmatched words in
    // between count: starts 10.0 and 11.0 two words apart give 0.5 s.
    std::vector<double> steps;
    for (std::size_t a = 0; a + 1 < anchors.size(); ++a) {
        const auto& w = words[anchors[a]];
        const auto& e = words[anchors[a + 1]];
        if (w.line == e.line)
            steps.push_back((*e.start - *w.start) /
                            static_cast<double>(anchors[a + 1] - anchors[a]));
    }
    // Without a line that has two timed words there is no pace to judge by, and the times stay as
    // they are.
    if (steps.empty()) return;
    // Starts that run backwards can make the median negative, hence the floor of 0. A usual step
    // of 0.4 allows max(1.0, 1.6) = 1.6 s a word, so words two places apart may lie 3.2 s apart.
    const double usual = std::max(0.0, median(steps));
    const double allowed = std::max(leastStep, stepsAllowed * usual);

    for (std::size_t a = 0; a < anchors.size();) {
        std::size_t b = a;
        while (b < anchors.size() && words[anchors[b]].line == words[anchors[a]].line)
            ++b;
        // The line's timed words anchors[a, b) in runs that keep the pace.
        std::vector<std::pair<std::size_t, std::size_t>> runs{{a, a + 1}};
        for (std::size_t c = a + 1; c < b; ++c) {
            // Only too long a gap opens a new run; a start before the previous one gives a
            // negative gap and stays in the run.
            const double gap = *words[anchors[c]].start - *words[anchors[c - 1]].start;
            if (gap > allowed * static_cast<double>(anchors[c] - anchors[c - 1]))
                runs.emplace_back(c, c + 1);
            else
                runs.back().second = c + 1;
        }
        if (runs.size() > 1) {
            // How far a run lies from where the neighbouring lines' words would put it.
            const auto offPace = [&](std::pair<std::size_t, std::size_t> run) {
                // Stays infinite when no other line has a timed word to compare with; the first of
                // the equally long runs is then kept.
                double off = std::numeric_limits<double>::infinity();
                // The previous lines were settled first: their last word still timed.
                std::size_t before = a;
                while (before > 0 && !words[anchors[before - 1]].start)
                    --before;
                if (before > 0) {
                    const std::size_t k = anchors[before - 1], first = anchors[run.first];
                    off = std::abs(*words[first].start - *words[k].start -
                                   usual * static_cast<double>(first - k));
                }
                if (b < anchors.size()) {
                    // The next line is not settled yet, so its first timed word counts here even
                    // if its own turn clears it later.
                    const std::size_t k = anchors[b], last = anchors[run.second - 1];
                    off = std::min(off, std::abs(*words[k].start - *words[last].start -
                                                 usual * static_cast<double>(k - last)));
                }
                return off;
            };
            auto kept = runs.front();
            for (const auto& run : runs) {
                const auto size = run.second - run.first, keptSize = kept.second - kept.first;
                if (size > keptSize || (size == keptSize && offPace(run) < offPace(kept)))
                    kept = run;
            }
            // One run of the line survives, so the list still has an anchor for fillTimes.
            for (std::size_t c = a; c < b; ++c)
                if (c < kept.first || c >= kept.second) {
                    words[anchors[c]].start.reset();
                    words[anchors[c]].end.reset();
                }
        }
        a = b;
    }
}

void LyricAligner::fillTimes(std::vector<TimedWord>& words) {
    std::vector<std::size_t> anchors;
    for (std::size_t k = 0; k < words.size(); ++k)
        if (words[k].start) anchors.push_back(k);
    if (anchors.empty()) return;

    // Counts down from the first anchor, one slot a word and never below 0. With the anchor at
    // 0.5, the words before it start at 0.2, 0 and 0, going backwards.
    for (std::size_t k = anchors.front(); k-- > 0;) {
        const double next = *words[k + 1].start;
        words[k].start = std::max(next - slot, 0.0);
        words[k].end = next;
    }
    for (std::size_t k = anchors.back() + 1; k < words.size(); ++k) {
        const auto& before = words[k - 1];
        words[k].start = before.end ? *before.end : *before.start + slot;
        words[k].end = *words[k].start + slot;
    }
    for (std::size_t a = 0; a + 1 < anchors.size(); ++a) {
        const std::size_t w = anchors[a], e = anchors[a + 1];
        if (e == w + 1) continue;
        double from = endOrStart(words[w]);
        // A heard word may end after the next one starts. The gap then has no length, and the
        // words between get from as both start and end.
        double to = std::max(from, *words[e].start);
        const std::size_t wLine = words[w].line, eLine = words[e].line;
        // Tail words finish the earlier anchor's line, head words open the later anchor's line.
        // Within a single line both stay 0 and the words share the whole gap.
        std::size_t tail = 0, head = 0;
        if (wLine != eLine) {
            while (w + 1 + tail < e && words[w + 1 + tail].line == wLine)
                ++tail;
            while (e - 1 - head > w + tail && words[e - 1 - head].line == eLine)
                ++head;
        }
        // Keeps these words close to their own line if their slots fit. In a gap from 10 to 12
        // with one tail and two head words, the tail takes 10 to 10.3, the head 11.4 to 12, and
        // lines between share the rest.
        if (static_cast<double>(tail + head) * slot <= to - from) {
            for (std::size_t k = w + 1; k <= w + tail; ++k) {
                words[k].start = from;
                words[k].end = from + slot;
                from += slot;
            }
            for (std::size_t k = e - 1; k + head >= e && k > w + tail; --k) {
                words[k].end = to;
                words[k].start = to - slot;
                to -= slot;
            }
        }
        // Words still without a start share what remains by character count. Counting at least 1
        // gives a word that normalised to nothing some weight and keeps the divisor above 0. Over
        // 1.2 s, words of 4 and 2 characters get 0.8 and 0.4 s.
        double total = 0;
        for (std::size_t k = w + 1; k < e; ++k)
            if (!words[k].start)
                total += static_cast<double>(
                    std::max<std::size_t>(text::graphemeCount(words[k].normalized), 1));
        double cursor = from;
        for (std::size_t k = w + 1; k < e; ++k) {
            if (words[k].start) continue;
            const auto weight = static_cast<double>(
                std::max<std::size_t>(text::graphemeCount(words[k].normalized), 1));
            words[k].start = cursor;
            cursor += (to - from) * weight / total;
            words[k].end = cursor;
        }
    }
}

std::vector<LyricLineTiming> LyricAligner::align(std::string_view lyrics,
                                                 const std::vector<HeardWord>& heard) {
    const auto lines = lyricLines(lyrics);
    std::vector<TimedWord> timed;
    std::vector<std::string> lyricWords;
    std::vector<std::size_t> lineSizes;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const auto lineWords = words(lines[l]);
        lineSizes.push_back(lineWords.size());
        for (const auto& w : lineWords) {
            // timed, lyricWords and matches share one index across the lines; lineSizes cuts it
            // back into lines at the end.
            timed.push_back({l, normalizedWord(w), std::nullopt, std::nullopt});
            lyricWords.push_back(timed.back().normalized);
        }
    }
    if (lyricWords.empty() || heard.empty()) return {};

    std::vector<std::string> heardWords;
    heardWords.reserve(heard.size());
    for (const auto& h : heard)
        heardWords.push_back(normalizedWord(h.text));
    const auto matches = match(lyricWords, heardWords);
    bool any = false;
    for (std::size_t k = 0; k < matches.size(); ++k)
        if (matches[k]) {
            timed[k].start = heard[*matches[k]].start.value();
            timed[k].end = heard[*matches[k]].end.value();
            any = true;
        }
    if (!any) return {};
    keepLinesTogether(timed);
    // Noted after keepLinesTogether, so cleared words count as not heard, and before fillTimes,
    // which would make each word look heard.
    std::vector<bool> anchored;
    for (const auto& w : timed)
        anchored.push_back(w.start.has_value());
    fillTimes(timed);

    std::vector<LyricLineTiming> timings;
    std::size_t k = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        LyricLineTiming timing;
        timing.line = lines[l];
        for (std::size_t w = 0; w < lineSizes[l]; ++w, ++k) {
            timing.words.emplace_back(*timed[k].start);
            timing.heard.push_back(anchored[k]);
        }
        // k has just passed the line's last word. This and front() rely on the line having at
        // least one word.
        const auto& last = timed[k - 1];
        timing.start = timing.words.front();
        // If the last word's end lies before its start, the line ends at that start.
        timing.end = Seconds(std::max(*last.start, last.end ? *last.end : *last.start + slot));
        timings.push_back(std::move(timing));
    }
    return timings;
}

}  // namespace cadrillo
