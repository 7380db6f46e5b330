#include "core/theory/ChordNamer.h"

#include <algorithm>
#include <set>

namespace cadrillo::ChordNamer {

namespace {

// Orders the candidates before their scores do. A whole chord with a third, every tone of
// its quality sounding, is what a musician hears: C E A over C is A minor in first
// inversion, not a C sixth without its fifth, although the root in the bass scores more.
// Chords without a third (sus, power chords) are ambiguous among themselves and keep the
// plain score order. A triad over a foreign bass comes last, so it only names what no chord
// explains.
enum class Rank { wholeChord, other, overForeignBass };

struct Ranked {
    Candidate candidate;
    Rank rank;
};

double scoreOf(bool rootInBass, std::size_t played, const ChordQuality& quality, std::size_t row) {
    return (rootInBass ? 3.0 : 0.0) +
           10.0 * static_cast<double>(played) / static_cast<double>(quality.intervals.size()) -
           0.1 * static_cast<double>(quality.intervals.size()) - 0.001 * static_cast<double>(row);
}

// Half steps above the root, ascending.
std::vector<int> intervalsAbove(const std::set<int>& classes, int root) {
    std::vector<int> out;
    for (int pc : classes)
        out.push_back(PitchClass(pc - root).value());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

std::vector<Candidate> candidates(const std::vector<int>& midiNotes, int limit) {
    if (midiNotes.empty() || limit <= 0) return {};
    const PitchClass bass(*std::min_element(midiNotes.begin(), midiNotes.end()));
    std::set<int> classes;
    for (int note : midiNotes)
        classes.insert(PitchClass(note).value());
    if (classes.size() < 2) return {};

    const auto& qualities = ChordQuality::all();
    std::vector<Ranked> found;
    bool anyComplete = false;
    for (int rootValue : classes) {
        const PitchClass root(rootValue);
        const auto played = intervalsAbove(classes, rootValue);
        for (std::size_t k = 0; k < qualities.size(); ++k) {
            const auto& q = qualities[k];
            if (played.size() > q.intervals.size()) continue;
            if (!std::includes(q.intervals.begin(), q.intervals.end(), played.begin(),
                               played.end()))
                continue;
            if (!std::includes(played.begin(), played.end(), q.required.begin(), q.required.end()))
                continue;
            const bool rootInBass = root == bass;
            const bool complete = played.size() == q.intervals.size();
            anyComplete = anyComplete || complete;
            const bool hasThird = q.hasInterval(3) || q.hasInterval(4);
            found.push_back(
                {{ChordSymbol(root, q, rootInBass ? std::nullopt : std::optional<PitchClass>(bass)),
                  scoreOf(rootInBass, played.size(), q, k)},
                 complete && hasThird ? Rank::wholeChord : Rank::other});
        }
    }

    // A bass under a whole triad it does not belong to (C E G over Ab): a slash chord.
    if (!anyComplete) {
        std::set<int> upper = classes;
        upper.erase(bass.value());
        for (int rootValue : upper) {
            const auto played = intervalsAbove(upper, rootValue);
            for (std::size_t k = 0; k < qualities.size(); ++k) {
                const auto& q = qualities[k];
                if (q.intervals.size() != 3 || q.intervals != played) continue;
                found.push_back({{ChordSymbol(PitchClass(rootValue), q, bass),
                                  scoreOf(false, played.size(), q, k)},
                                 Rank::overForeignBass});
            }
        }
    }

    std::stable_sort(found.begin(), found.end(), [](const Ranked& a, const Ranked& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        return a.candidate.score > b.candidate.score;
    });
    std::vector<Candidate> out;
    std::set<std::string> seen;
    for (auto& ranked : found) {
        if (static_cast<int>(out.size()) >= limit) break;
        if (seen.insert(ranked.candidate.description()).second)
            out.push_back(std::move(ranked.candidate));
    }
    return out;
}

}  // namespace cadrillo::ChordNamer
