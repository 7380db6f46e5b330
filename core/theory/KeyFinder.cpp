/*
 * Scores a list of chords against the 24 major and minor keys and turns the scores into a home
 * key, a confidence, passages in other keys and a reason for each chord that does not fit.
 * KeyFinder::analyze drives it: bluesKeys decides where blue sevenths count, scoreRows rates each
 * distinct chord in each key, and the summed rows, with tonic and cadence bonuses for ordered
 * sheets, rank the keys. keyPath then reuses the same rows to find key changes. Arrays of keyCount
 * entries share one index, the position in MusicalKey::all, so the order of that list also settles
 * ties.
 */
#include "core/theory/KeyFinder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "core/theory/ChordSymbol.h"

namespace cadrillo {

namespace {

constexpr std::size_t keyCount = 24;
// Totals that are equal on paper may differ in their last bits when summed in another
// order; comparisons treat such values as equal so ties fall to the key order.
constexpr double tolerance = 1e-9;

// Snaps to the nearest multiple of tolerance so that nearly equal totals become one value. Sorting
// needs this: a comparison within a tolerance is not transitive, and std::stable_sort requires a
// strict weak ordering.
double quantised(double value) {
    return std::round(value / tolerance) * tolerance;
}

using ScoreRow = std::array<double, keyCount>;

// The position of a key in MusicalKey::all.
std::size_t keyIndex(const MusicalKey& key) {
    // Major and minor of one tonic are neighbours: a tonic value of 9 gives 18 for major and 19
    // for minor. This must stay in step with the order of MusicalKey::all.
    return static_cast<std::size_t>(2 * key.tonic.value() +
                                    (key.mode == MusicalKey::Mode::minor ? 1 : 0));
}

// Per key: whether the chords make a blues in it.
using BluesKeys = std::array<bool, keyCount>;

bool isDominantSeventh(const ChordSymbol& chord) {
    return chord.quality().hasMajorThird() && chord.quality().hasInterval(10);
}

bool isOnTonicOrSubdominant(const ChordSymbol& chord, const MusicalKey& key) {
    const int degree = chord.root().interval(key.tonic);
    return degree == 0 || degree == 5;
}

// A blues in a major key: dominant sevenths on its tonic and its subdominant, a chord on its
// dominant, and the tonic seventh the chord it keeps coming back to (no root sounds more often).
// Its sevenths are blue notes; scored as foreign notes they made every blues look like the key
// a fourth up, where its tonic seventh is the dominant. A chain of secondary dominants
// (E7 A7 D7 G7 C) holds I7 IV7 V of several keys but is no blues: its home is elsewhere.
BluesKeys bluesKeys(const std::vector<ChordSheet::Chord>& chords) {
    std::array<int, 12> onRoot{}, seventhsOnRoot{};
    for (const auto& c : chords) {
        const auto root = static_cast<std::size_t>(c.symbol.root().value());
        ++onRoot[root];
        if (isDominantSeventh(c.symbol)) ++seventhsOnRoot[root];
    }
    const int mostOnOneRoot = *std::max_element(onRoot.begin(), onRoot.end());
    BluesKeys out{};
    const auto& keys = MusicalKey::all();
    for (std::size_t k = 0; k < keyCount; ++k) {
        if (keys[k].mode != MusicalKey::Mode::major) continue;
        const auto degree = [&](int halfSteps) {
            return static_cast<std::size_t>(keys[k].tonic.transposed(halfSteps).value());
        };
        // Sevenths on a root cannot outnumber the chords on it, so the first test holds only when
        // every chord on the tonic is a dominant seventh and no root has more chords. For A7 D7 A7
        // E7 the highest count is 2, on A; D has a seventh and E a chord, so A major passes.
        out[k] = seventhsOnRoot[degree(0)] >= mostOnOneRoot && seventhsOnRoot[degree(5)] > 0 &&
                 onRoot[degree(7)] > 0;
    }
    return out;
}

// A blue seventh is the note 10 half steps above the root of a I7 or IV7. In a C blues that admits
// Bb in C7 and Eb in F7, while the other notes of those chords must still lie in the key.
bool noteFits(const ChordSymbol& chord, const MusicalKey& key, bool blues, int pc) {
    if (key.containsDegree(pc - key.tonic.value())) return true;
    return blues && isDominantSeventh(chord) && isOnTonicOrSubdominant(chord, key) &&
           PitchClass(pc).interval(chord.root()) == 10;
}

// Every note of the chord lies in the key, blue sevenths counted in a blues.
bool belongs(const ChordSymbol& chord, const MusicalKey& key, bool blues) {
    if (key.isDiatonic(chord)) return true;
    if (!blues) return false;
    const auto notes = chord.pitchClasses();
    return std::all_of(notes.begin(), notes.end(),
                       [&](int pc) { return noteFits(chord, key, blues, pc); });
}

// Note agreement runs from -1 (no note in the key) to 1 (all of them), and only a full fit earns
// the degree weight. In C major, G7 scores 1 + 1.5 = 2.5, while E7 has three of its four notes in
// the key and scores (6 - 4) / 4 = 0.5.
double chordScore(const ChordSymbol& chord, const MusicalKey& key, bool blues) {
    const auto notes = chord.pitchClasses();
    const int total = static_cast<int>(notes.size());
    if (total == 0) return 0;
    int inKey = 0;
    for (int pc : notes)
        if (noteFits(chord, key, blues, pc)) ++inKey;
    double score = static_cast<double>(2 * inKey - total) / total;
    if (inKey == total)
        score += KeyFinder::degreeWeight(key.mode, chord.root().interval(key.tonic));
    return score;
}

// Scores of every chord for every key, computed once per distinct chord.
std::vector<const ScoreRow*> scoreRows(const std::vector<ChordSheet::Chord>& chords,
                                       const BluesKeys& blues,
                                       std::unordered_map<std::string, ScoreRow>& cache) {
    std::vector<const ScoreRow*> rows;
    rows.reserve(chords.size());
    const auto& keys = MusicalKey::all();
    for (const auto& c : chords) {
        // libraryKey ignores spelling, so G#7 and Ab7 share one row.
        auto [it, inserted] = cache.try_emplace(c.symbol.libraryKey());
        if (inserted)
            for (std::size_t k = 0; k < keyCount; ++k)
                it->second[k] = chordScore(c.symbol, keys[k], blues[k]);
        // Pointers to unordered_map elements survive rehashing, so rows collected earlier stay
        // valid as the cache grows. The cache must outlive the returned rows, which is why the
        // caller owns it.
        rows.push_back(&it->second);
    }
    return rows;
}

// Rewards a step from the fifth degree to the tonic: fully with a major third in the first chord,
// not at all when it is minor, and by half otherwise. The quality of the second chord plays no
// part.
double cadenceBonus(const ChordSymbol& first, const ChordSymbol& second, const MusicalKey& key) {
    if (first.root().interval(key.tonic) != 7 || second.root() != key.tonic) return 0;
    if (first.quality().hasMajorThird()) return 1.0;
    if (first.quality().isMinor()) return 0;
    return 0.5;
}

// Decodes the chords into one key per chord, changing keys only where it pays.
std::vector<std::size_t> keyPath(const ChordSheet& sheet,
                                 const std::vector<const ScoreRow*>& scores, std::size_t home) {
    // Needs at least one chord, because the first entry of `from` is written without a check;
    // analyze returns early on an empty list. This is a shortest-path search: cost[k] is the
    // cheapest way to explain the chords so far while ending in key k.
    const std::size_t n = scores.size();
    auto stay = [&](std::size_t k, std::size_t j) {
        // Scores are negated because the path minimises cost. Each chord outside the home key
        // costs 0.25 extra, so a passage must beat home by more than the price of switching. Four
        // chords scoring 1.5 better gain 6 and pay 1 + 2 + 2 for leaving and returning; two such
        // chords gain 3 and pay 4.5, so the path stays home.
        return (k == home ? 0.0 : 0.25) - (*scores[j])[k];
    };
    auto cheapest = [](const ScoreRow& row) {
        std::size_t best = 0;
        // A later key must win by more than the tolerance, so ties go to the lower index.
        for (std::size_t k = 1; k < keyCount; ++k)
            if (row[k] < row[best] - tolerance) best = k;
        return best;
    };
    std::vector<std::array<std::size_t, keyCount>> from(n);
    ScoreRow cost{};
    for (std::size_t k = 0; k < keyCount; ++k) {
        cost[k] = stay(k, 0) + (k == home ? 0.0 : 2.0);
        from[0][k] = k;
    }
    std::vector<bool> sectionStarts(n, false);
    for (const auto& s : sheet.sections)
        if (s.firstChord >= 0 && static_cast<std::size_t>(s.firstChord) < n)
            sectionStarts[static_cast<std::size_t>(s.firstChord)] = true;
    for (std::size_t j = 1; j < n; ++j) {
        // A key change costs less where a new section begins.
        const double penalty = sectionStarts[j] ? 1.0 : 2.0;
        // The switching price is the same for every target key, so the cheapest key so far is the
        // only predecessor worth trying.
        const std::size_t d = cheapest(cost);
        ScoreRow next{};
        for (std::size_t k = 0; k < keyCount; ++k) {
            const double own = cost[k];
            const double switched = penalty + cost[d];
            // On a tie the path stays in its key, which avoids changes that gain nothing.
            const bool stays = own <= switched + tolerance;
            next[k] = stay(k, j) + (stays ? own : switched);
            from[j][k] = stays ? k : d;
        }
        cost = next;
    }
    std::vector<std::size_t> path(n);
    // Walks back from the cheapest final key through the recorded predecessors. The path must be
    // filled from the end, since `from` only tells which key came before.
    std::size_t k = cheapest(cost);
    for (std::size_t j = n; j-- > 0;) {
        path[j] = k;
        k = from[j][k];
    }
    return path;
}

// The first matching reason wins. In C major, A7 before Dm is a secondary dominant because D lies
// 5 half steps above A, is not the tonic, and Dm is in the key. A dominant leading to the tonic
// itself is left to the later reasons.
std::string reasonFor(const ChordSymbol& chord, const ChordSymbol* next, const MusicalKey& key) {
    if (next && chord.quality().hasMajorThird() && next->root().interval(chord.root()) == 5 &&
        next->root() != key.tonic && key.isDiatonic(*next))
        return "secondary dominant (V of " + key.numeral(*next) + ")";
    const MusicalKey parallel = key.parallel();
    if (parallel.isDiatonic(chord)) return "borrowed from " + parallel.name();
    return "outside the key";
}

}  // namespace

// These weights separate keys that share their notes. Am fits both C major and A minor fully, but
// earns 1.0 as the sixth degree of C and 2.0 as the tonic of A minor.
double KeyFinder::degreeWeight(MusicalKey::Mode mode, int rootAboveTonic) {
    static constexpr std::array<double, 12> major{2.0, 0, 1.0, 0, 0.5, 1.5, 0, 1.5, 0, 1.0, 0, 0.3};
    static constexpr std::array<double, 12> minor{2.0, 0,   0.5,  1.25, 0,    1.5,
                                                  0,   1.5, 1.25, 0,    1.25, 0.3};
    const auto i = static_cast<std::size_t>(PitchClass(rootAboveTonic).value());
    return mode == MusicalKey::Mode::major ? major[i] : minor[i];
}

double KeyFinder::tonicWeight(const ChordSymbol& chord, const MusicalKey& key) {
    if (chord.root() != key.tonic) return 0;
    const auto& q = chord.quality();
    // A third that contradicts the mode earns nothing, while a tonic chord without any third fits
    // either mode and gets half the full bonus.
    if (q.hasInterval(3) || q.hasInterval(4)) {
        if (key.mode == MusicalKey::Mode::minor && q.isMinor()) return 1.5;
        if (key.mode == MusicalKey::Mode::major && q.hasMajorThird()) return 1.5;
        return 0;
    }
    return 0.75;
}

std::optional<KeyAnalysis> KeyFinder::analyze(const ChordSheet& sheet) {
    const auto& chords = sheet.chords;
    if (chords.empty()) return std::nullopt;
    const auto& keys = MusicalKey::all();
    const auto blues = bluesKeys(chords);
    std::unordered_map<std::string, ScoreRow> cache;
    const auto scores = scoreRows(chords, blues, cache);

    std::array<std::pair<std::size_t, double>, keyCount> totals{};
    for (std::size_t k = 0; k < keyCount; ++k) {
        double total = 0;
        for (const auto* row : scores)
            total += (*row)[k];
        // First chord, last chord and cadences only mean something in song order. A sheet with a
        // single chord gets the tonic bonus twice, for every key alike.
        if (sheet.isOrdered) {
            total += tonicWeight(chords.front().symbol, keys[k]);
            total += tonicWeight(chords.back().symbol, keys[k]);
            for (std::size_t j = 1; j < chords.size(); ++j)
                total += cadenceBonus(chords[j - 1].symbol, chords[j].symbol, keys[k]);
        }
        totals[k] = {k, quantised(total)};
    }
    // A stable sort keeps equal totals in the order of MusicalKey::all, so the key listed first
    // wins.
    std::stable_sort(totals.begin(), totals.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });

    KeyAnalysis out;
    out.key = keys[totals[0].first];
    out.runnerUp = keys[totals[1].first];
    out.chordCount = static_cast<int>(chords.size());
    double margin = totals[0].second - totals[1].second;
    // The lead is taken relative to the best total so that long songs do not look clearer just by
    // summing more chords: 20 against 18 gives 0.1, which is likely. Totals of at most 1 in size
    // are not used as divisors, as they would inflate the margin.
    if (std::abs(totals[0].second) > 1) margin /= std::abs(totals[0].second);
    margin = quantised(margin);
    out.confidence = margin >= 0.15  ? KeyAnalysis::Confidence::clear
                     : margin < 0.05 ? KeyAnalysis::Confidence::unsure
                                     : KeyAnalysis::Confidence::likely;

    if (sheet.isOrdered) {
        const std::size_t home = totals[0].first;
        const auto path = keyPath(sheet, scores, home);
        for (std::size_t start = 0; start < path.size();) {
            std::size_t end = start + 1;
            while (end < path.size() && path[end] == path[start])
                ++end;
            // Counts the chords of this run that the home key cannot explain. A run becomes a span
            // only with at least two of them; otherwise its chords stay in the home key and are
            // judged against it below.
            int outside = 0;
            for (std::size_t j = start; j < end; ++j)
                if (!belongs(chords[j].symbol, out.key, blues[home])) ++outside;
            if (path[start] != home && end - start >= 2 && outside >= 2) {
                KeySpan span{keys[path[start]], static_cast<int>(start), static_cast<int>(end), {}};
                if (auto section = sheet.section(static_cast<int>(start)))
                    span.section = section->name;
                out.spans.push_back(std::move(span));
            }
            start = end;
        }
    }

    for (std::size_t j = 0; j < chords.size(); ++j) {
        const int index = static_cast<int>(j);
        MusicalKey key = out.key;
        // Spans come from separate runs of the path and never overlap, so the first match is the
        // only one.
        for (const auto& span : out.spans)
            if (span.firstChord <= index && index < span.endChord) {
                key = span.key;
                break;
            }
        const auto& chord = chords[j].symbol;
        if (belongs(chord, key, blues[keyIndex(key)])) continue;
        // Neighbours in an unordered sheet say nothing about resolution, so no secondary dominant
        // is looked for there.
        const ChordSymbol* next =
            sheet.isOrdered && j + 1 < chords.size() ? &chords[j + 1].symbol : nullptr;
        out.outsideChords.push_back({index, key, key.numeral(chord), reasonFor(chord, next, key)});
    }
    return out;
}

std::optional<KeyAnalysis> KeyFinder::analyzeTexts(
    std::string_view chordsText, const std::vector<std::string>& chordShapeNames) {
    ChordSheet sheet(chordsText);
    if (!sheet.chords.empty()) return analyze(sheet);
    std::vector<ChordSymbol> symbols;
    for (const auto& name : chordShapeNames)
        if (auto symbol = ChordSymbol::parse(name)) symbols.push_back(std::move(*symbol));
    return analyze(ChordSheet::fromSymbols(symbols));
}

std::string OutsideChord::text() const {
    return numeral + " in " + key.name() + ", " + reason;
}

std::string KeyAnalysis::changesText() const {
    std::vector<std::string> names;
    // `position` is the end of the last span, so the home key is named only where chords lie
    // between spans or after them. With 12 chords and one span over 4 to 8, home appears before
    // and after it; adjoining spans follow each other directly. Spans must be in ascending order.
    int position = 0;
    for (const auto& span : spans) {
        if (position < span.firstChord) names.push_back(key.name());
        std::string name = span.key.name();
        if (span.section) name += " (" + *span.section + ")";
        names.push_back(std::move(name));
        position = span.endChord;
    }
    if (position < chordCount) names.push_back(key.name());
    if (names.empty()) return key.name();
    std::string out;
    for (const auto& n : names) {
        if (!out.empty()) out += " \u25B8 ";
        out += n;
    }
    return out;
}

std::string KeyAnalysis::summary() const {
    return key.name() + " (could also be " + runnerUp.name() + ")";
}

std::map<int, std::string> KeyAnalysis::lineMarkers(
    const std::vector<ChordSheet::Chord>& chords) const {
    std::map<int, std::string> markers;
    auto add = [&](int chordIndex, const std::string& text) {
        // A span reaching the last chord has an end index one past the list, so no return marker
        // is added for it.
        if (chordIndex < 0 || chordIndex >= static_cast<int>(chords.size())) return;
        auto [it, inserted] =
            markers.try_emplace(chords[static_cast<std::size_t>(chordIndex)].line, text);
        // Several changes on one sheet line share a single entry, joined in span order.
        if (!inserted) it->second += " " + text;
    };
    for (const auto& span : spans) {
        add(span.firstChord, "\u25B8 " + span.key.name());
        // When another span begins exactly where this one ends, the music does not return home, so
        // only the new key is marked.
        const bool nextStartsHere = std::any_of(spans.begin(), spans.end(), [&](const KeySpan& s) {
            return s.firstChord == span.endChord;
        });
        if (!nextStartsHere) add(span.endChord, "\u25C2 " + key.name());
    }
    return markers;
}

}  // namespace cadrillo
