/*
 * Turns key activations per frame into timed chord spans. slotScores pools the frames into slots
 * and rates every candidate there; fit averages the best ratings, while follow feeds them to
 * viterbi and absorbShortRuns and then trims, snaps and merges the resulting spans. State numbers
 * tie the stages together: state c is candidates[c] and the last state is no chord, so scores,
 * similarity, names and path must all keep the candidates' order. Tables are flat and row by row,
 * with a row per frame, slot or state. withHeldBass works on finished spans, and follow does not
 * call it.
 */
#include "core/follow/ChordFollower.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/analysis/NoteFinderWindows.h"
#include "core/follow/BassOvertones.h"
#include "core/theory/ChordSymbol.h"

namespace cadrillo {

namespace {

// Width of a row of notes, onsets, sums and means. Templates are ChordCandidate::keyCount wide and
// are read with the same k, so the two numbers must agree.
constexpr std::int64_t keys = NoteFrames::keys;
constexpr int lowestKey = ChordCandidate::lowestKey;
// A full window is 11 slots, or 0.55 s; at either end of the take it holds fewer.
constexpr int windowReach = 5;        // slots on each side of a slot's window
constexpr double onsetFloor = 0.2;    // onset activation below this is no onset
constexpr double quietShare = 0.1;    // of the median slot energy
constexpr double quietest = 0.05;     // silence threshold at least
constexpr double chromaFloor = 0.05;  // bass energy a window needs for a chroma
// Added on top of the match: bass energy lying wholly on a chord's root gives that chord 0.5 more.
constexpr double bassWeight = 0.5;
constexpr double clearKey = 0.5;          // of the loudest key, for the lowest note
constexpr double lowestNoteShare = 0.03;  // of a named chord's match
constexpr float soundingNoChord = 0.35f;
// Charged both into and out of no chord. The two together come to 0.3, less than any direct change
// between chords, but a slot spent there earns only the no-chord score.
constexpr double changeToSilence = 0.15;
// The shortest run that survives is therefore 15 slots, 0.75 s, in step with shortChord below.
constexpr std::size_t shortRun = 14;   // slots
constexpr double weakEdge = 0.35;      // cosine below which an edge slot is silence
constexpr double onsetReach = 0.15;    // seconds
constexpr float onsetStrength = 0.3f;  // compared in the strengths' own precision
constexpr double shortestSpan = 0.05;
// A hair under 0.75 s, so that a span of exactly 15 slots is not called short because of rounding
// in its times.
constexpr double shortChord = 0.749999999;
constexpr double touching = 1e-9;
constexpr double heldBassShare = 0.55;  // of the bass's energy under a span
constexpr double heldBassFloor = 0.5;   // summed squared activation under a span
constexpr int highestBassNote = 59;     // MIDI: a bass line lies below middle C

bool touches(Seconds a, Seconds b) {
    return std::abs((a - b).value()) < touching;
}

// Guards slotScores, which reads the time of frame count - 1 and has no check of its own. Public
// functions that call slotScores must test this first.
bool refused(const NoteFrames& frames, const std::vector<ChordCandidate>& candidates) {
    return candidates.empty() || frames.count < 1 || !frames.usable();
}

std::size_t slotOf(std::int64_t frame, std::size_t lastSlot) {
    // A frame at 0.12 s gives 0.12 / 0.05 = 2.4 and so slot 2. The clamp puts bass frames that run
    // on past the last slot into that slot instead of outside the table.
    const double t = NoteFinderWindows::time(frame).value();
    const double slot = std::floor(t / ChordFollower::slotSeconds);
    return static_cast<std::size_t>(std::clamp(slot, 0.0, static_cast<double>(lastSlot)));
}

// Expects t to be of unit length, so only the mean's length is divided out. The -1 for an empty
// mean lies below weakEdge, which makes such a slot weak.
double cosine(std::span<const float> mean, const std::array<float, ChordCandidate::keyCount>& t) {
    double dot = 0, sumOfSquares = 0;
    for (std::size_t k = 0; k < ChordCandidate::keyCount; ++k) {
        dot += static_cast<double>(mean[k]) * t[k];
        sumOfSquares += static_cast<double>(mean[k]) * mean[k];
    }
    if (sumOfSquares <= 0) return -1;  // an all-zero mean counts as silence
    return dot / std::sqrt(sumOfSquares);
}

struct PlayedClasses {
    // The square root of each class's loudest key above the floor.
    std::array<double, 12> strength{};
    std::optional<int> lowest;  // the class of the lowest key sounding clearly
};

// The pitch classes of a window above the note model's floor of activation, the median
// key between E2 and E5, where most keys are not played. The model's activation follows
// loudness and register, a bass root loud and a seventh inside the right hand soft, while
// a tone belongs to the chord however softly it sounds: square roots narrow that gap, so
// a chord's softest tone counts from about a fifth of its others where it counted from
// about half, and a faint stray tone still does not.
PlayedClasses playedClasses(const std::array<double, ChordCandidate::keyCount>& window,
                            std::size_t highestKey) {
    constexpr auto from = static_cast<std::size_t>(ChordCandidate::lowestChordNote - lowestKey);
    constexpr auto to = static_cast<std::size_t>(ChordCandidate::highestChordNote - lowestKey);
    // Keys 19 to 55, 37 in all, so element 18 of the ordered range is the median. It is a copy
    // because nth_element reorders what it is given, and the window is still needed by key.
    std::array<double, to - from + 1> range;
    std::copy(window.begin() + from, window.begin() + to + 1, range.begin());
    std::nth_element(range.begin(), range.begin() + range.size() / 2, range.end());
    const double floor = range[range.size() / 2];
    PlayedClasses out;
    double loudest = 0;
    // The floor comes from E2 to E5, but the scan starts at key 0 so that bass notes count too.
    // Strengths start at 0 and only grow, so keys below the floor add nothing and the square root
    // never sees a negative number.
    for (std::size_t k = 0; k <= highestKey; ++k) {
        auto& c = out.strength[(k + lowestKey) % 12];
        c = std::max(c, window[k] - floor);
        loudest = std::max(loudest, window[k] - floor);
    }
    // Without the test on loudest, a window with nothing above the floor could pass as 0 >= 0 and
    // name a lowest note that nobody hears.
    for (std::size_t k = 0; k <= highestKey && loudest > 0; ++k)
        if (window[k] - floor >= clearKey * loudest) {
            out.lowest = static_cast<int>((k + lowestKey) % 12);
            break;
        }
    // A tone at a quarter of the loudest one's height becomes half of it: 0.25 against 1 turns
    // into 0.5 against 1.
    for (double& c : out.strength)
        c = std::sqrt(c);
    return out;
}

// The highest key any candidate's template holds; no chord is heard above it.
std::size_t highestTemplateKey(const std::vector<ChordCandidate>& candidates) {
    std::size_t highestKey = 0;
    for (const auto& c : candidates) {
        // A template that marks no key counts as reaching the top key, which leaves the whole
        // keyboard open.
        std::size_t highest = keys - 1;
        for (std::size_t k = keys; k-- > 0;)
            if (c.keyTemplate[k] > 0) {
                highest = k;
                break;
            }
        highestKey = std::max(highestKey, highest);
    }
    return highestKey;
}

// Each slot's pitch classes of the bass stem over the slot's window, as shares of the
// window's bass energy; all zero where the window holds too little bass to tell.
std::vector<std::array<double, 12>> bassChroma(const NoteFrames& bass, std::size_t lastSlot) {
    const std::size_t slots = lastSlot + 1;
    std::vector<std::array<double, 12>> chroma(slots, std::array<double, 12>{});
    std::vector<std::array<double, 12>> bins(slots, std::array<double, 12>{});
    // Squared activations are first gathered per slot, so each window below only adds up at most
    // 11 ready rows. Octaves fall into the same class.
    for (std::int64_t i = 0; i < bass.count; ++i) {
        auto& slotBins = bins[slotOf(i, lastSlot)];
        const float* row = bass.notes.data() + i * keys;
        for (std::int64_t k = 0; k < keys; ++k)
            slotBins[static_cast<std::size_t>(k + lowestKey) % 12] +=
                static_cast<double>(row[k]) * row[k];
    }
    for (std::size_t s = 0; s < slots; ++s) {
        std::array<double, 12> window{};
        // The indices are unsigned: subtracting the reach from a slot before the fifth would wrap
        // around to a huge number.
        const std::size_t from = s >= windowReach ? s - windowReach : 0;
        const std::size_t to = std::min(lastSlot, s + windowReach);
        for (std::size_t w = from; w <= to; ++w)
            for (std::size_t b = 0; b < 12; ++b)
                window[b] += bins[w][b];
        double total = 0;
        for (double v : window)
            total += v;
        // Dividing by the total makes the twelve shares add up to 1, so a loud bass weighs no more
        // than a soft one. Below the floor the zeros stay, and no chord gets a bass bonus.
        if (total > chromaFloor)
            for (std::size_t b = 0; b < 12; ++b)
                chroma[s][b] = window[b] / total;
    }
    return chroma;
}

// Runs of equal value under `key`, as [begin, end) slot ranges.
template <class Key>
std::vector<std::pair<std::size_t, std::size_t>> runsOf(std::size_t count, Key key) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    // The ranges follow each other without gaps and cover every slot: A A B gives [0, 2) and [2,
    // 3). A count of 0 gives no runs.
    for (std::size_t a = 0; a < count;) {
        std::size_t b = a + 1;
        while (b < count && key(b) == key(a))
            ++b;
        runs.emplace_back(a, b);
        a = b;
    }
    return runs;
}

}  // namespace

// A class counts once however many octaves of it are marked, and dividing by the root of the
// number of classes gives unit length: three classes get about 0.577 each. An unmarked template
// stays all zero, with no division by zero.
std::array<float, 12> ChordFollower::pitchClassVector(
    const std::array<float, ChordCandidate::keyCount>& keyTemplate) {
    std::array<float, 12> bins{};
    int set = 0;
    for (std::size_t k = 0; k < keyTemplate.size(); ++k)
        if (keyTemplate[k] > 0) {
            auto& bin = bins[(k + lowestKey) % 12];
            if (bin == 0) ++set;
            bin = 1;
        }
    if (set > 0)
        for (float& b : bins)
            b /= std::sqrt(static_cast<float>(set));
    return bins;
}

// Works in passes: frames are summed per slot, slot energies set the silence threshold, running
// sums over the slots give each window cheaply, and only then is each candidate rated. The bass
// serves twice, to clean the input of its overtones and to favour chords standing on its notes.
ChordFollower::SlotScores ChordFollower::slotScores(const NoteFrames& input,
                                                    const std::optional<NoteFrames>& bass,
                                                    const std::vector<ChordCandidate>& candidates) {
    const NoteFrames frames = bass ? removingBassOvertones(input, *bass) : input;
    const std::size_t candidateCount = candidates.size();
    const auto frameCount = static_cast<std::size_t>(frames.count);
    // With the last frame at 1.02 s this is floor(20.4) = 20, which makes 21 slots.
    const std::size_t lastSlot = static_cast<std::size_t>(
        std::floor(NoteFinderWindows::time(frames.count - 1).value() / slotSeconds));
    const std::size_t slots = lastSlot + 1;

    SlotScores result;
    result.states = candidateCount + 1;
    result.onsetStrengths.assign(frameCount, 0.0f);
    std::vector<double> sums(slots * keys, 0.0);
    std::vector<std::size_t> frameCounts(slots, 0);
    const bool onsets = frames.hasOnsets();
    for (std::size_t n = 0; n < frameCount; ++n) {
        const std::size_t s = slotOf(static_cast<std::int64_t>(n), lastSlot);
        const float* row = frames.notes.data() + n * keys;
        for (std::int64_t k = 0; k < keys; ++k)
            sums[s * keys + static_cast<std::size_t>(k)] += row[k];
        ++frameCounts[s];
        if (onsets) {
            const float* onsetRow = frames.onsets.data() + n * keys;
            // Only the part above the floor counts, summed over the keys. Keys at 0.3 and 0.45
            // give 0.1 + 0.25 = 0.35, enough for snapToOnset, while the second key alone gives
            // 0.25 and is not.
            double strength = 0;
            for (std::int64_t k = 0; k < keys; ++k)
                strength += std::max(onsetRow[k] - onsetFloor, 0.0);
            result.onsetStrengths[n] = static_cast<float>(strength);
        }
    }

    std::vector<double> energies(slots, 0.0);
    for (std::size_t s = 0; s < slots; ++s) {
        // A slot no frame fell into keeps energy 0, which is below any threshold, so it is scored
        // as silent.
        if (frameCounts[s] == 0) continue;
        for (std::int64_t k = 0; k < keys; ++k) {
            const double mean =
                sums[s * keys + static_cast<std::size_t>(k)] / static_cast<double>(frameCounts[s]);
            energies[s] += mean * mean;
        }
    }
    // The median is taken on a copy, since energies must stay in slot order for the silence test
    // below.
    auto sorted = energies;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(slots / 2),
                     sorted.end());
    // A median energy of 2.0 gives 0.2; a median of 0.3 would give 0.03 and is lifted to 0.05, so
    // a take that is mostly silence does not have its noise heard as chords.
    const double threshold = std::max(quietShare * sorted[slots / 2], quietest);

    const std::size_t highestKey = highestTemplateKey(candidates);

    result.means.assign(slots * keys, 0.0f);
    // Row s holds the sum of the means of all slots before s, hence the extra first row of zeros.
    // The sum over slots [a, b) is then row b minus row a, whatever the window's length.
    std::vector<double> prefix((slots + 1) * keys, 0.0);
    for (std::size_t s = 0; s < slots; ++s)
        for (std::size_t k = 0; k < static_cast<std::size_t>(keys); ++k) {
            double mean = 0;
            // Keys above every template could match nothing and would only lengthen the window's
            // vector, lowering each cosine. The slot energies above still count them.
            if (frameCounts[s] > 0 && k <= highestKey)
                mean = sums[s * keys + k] / static_cast<double>(frameCounts[s]);
            result.means[s * keys + k] = static_cast<float>(mean);
            prefix[(s + 1) * keys + k] = prefix[s * keys + k] + mean;
        }

    // Without usable bass the shares are all zero, so the bass bonus vanishes and the scoring
    // below needs no separate case.
    const auto chroma = bass && bass->usable() ? bassChroma(*bass, lastSlot)
                                               : std::vector<std::array<double, 12>>(slots);

    // The root goes in first and a slash bass after it, so back() is the note expected lowest: C/E
    // holds {0, 4} and expects 4. A name that does not parse leaves the list empty and earns
    // neither the bass bonus nor the lowest-note share.
    std::vector<std::vector<int>> bassClasses(candidateCount);
    for (std::size_t c = 0; c < candidateCount; ++c)
        if (auto chord = ChordSymbol::parse(candidates[c].name)) {
            bassClasses[c].push_back(chord->root().value());
            if (chord->bass()) bassClasses[c].push_back(chord->bass()->value());
        }

    std::vector<std::optional<std::array<float, 12>>> toneClasses(candidateCount);
    for (std::size_t c = 0; c < candidateCount; ++c)
        if (!candidates[c].shape) toneClasses[c] = pitchClassVector(candidates[c].keyTemplate);

    result.scores.assign(slots * result.states, 0.0f);
    std::array<double, ChordCandidate::keyCount> window{};
    for (std::size_t s = 0; s < slots; ++s) {
        float* row = result.scores.data() + s * result.states;
        const bool silent = threshold > energies[s];
        // fit recognises silent slots by this exact 1.0, so soundingNoChord must stay different
        // from it. The candidates keep their 0 in a silent slot.
        row[candidateCount] = silent ? 1.0f : soundingNoChord;
        if (silent) continue;
        const std::size_t upper = std::min(slots, s + windowReach + 1);
        const std::size_t lower = s >= windowReach ? s - windowReach : 0;
        double q = 0;
        // The window is a sum and not a mean. Every use below divides by a length or compares with
        // the loudest key, so the shorter windows at the ends need no scaling.
        for (std::size_t k = 0; k < window.size(); ++k) {
            window[k] = prefix[upper * keys + k] - prefix[lower * keys + k];
            q += window[k] * window[k];
        }
        // A slot can sound and still be empty here, when its energy lies only above the highest
        // template key. Its candidates stay at 0 and the division by length is avoided.
        if (!(q > 0)) continue;
        const double length = std::sqrt(q);
        // Chords named without a shape are matched on pitch classes: a cosine over their
        // templates of every octave of their tones favours the four-tone chords on the note
        // model's floor, where over classes a triad and a seventh chord compete fairly
        // and a tone the chord lacks or leaves out costs it alike. The lowest note parts
        // chords of the same tones, such as Esus4 and Asus2.
        const auto played = playedClasses(window, highestKey);
        double classLength = 0;
        for (double v : played.strength)
            classLength += v * v;
        classLength = std::sqrt(classLength);
        for (std::size_t c = 0; c < candidateCount; ++c) {
            double match = 0;
            if (toneClasses[c]) {
                for (std::size_t b = 0; b < 12; ++b)
                    match += (*toneClasses[c])[b] * played.strength[b];
                const bool onItsBass = played.lowest && !bassClasses[c].empty() &&
                                       bassClasses[c].back() == *played.lowest;
                // Playing C, E and G equally strongly gives a C triad a cosine of 1. With C lowest
                // it scores 0.97 + 0.03 = 1, with E lowest 0.97, so the lowest note mainly decides
                // between near equals.
                match = (1 - lowestNoteShare) * (classLength > 0 ? match / classLength : 0) +
                        (onItsBass ? lowestNoteShare : 0);
            } else {
                // A chord with a shape is compared key by key, so the octave of each tone matters
                // here, unlike in the branch above.
                for (std::size_t k = 0; k <= highestKey; ++k)
                    match += candidates[c].keyTemplate[k] * window[k];
                match /= length;
            }
            // For C/E, bass shares of 0.6 on C and 0.3 on E add up to 0.9 and raise the score by
            // 0.45.
            double bassShare = 0;
            for (int pc : bassClasses[c])
                bassShare += chroma[s][static_cast<std::size_t>(pc)];
            row[c] = static_cast<float>(match + bassWeight * bassShare);
        }
    }
    return result;
}

float ChordFollower::fit(const NoteFrames& frames, const std::optional<NoteFrames>& bass,
                         const std::vector<ChordCandidate>& candidates) {
    if (refused(frames, candidates)) return 0;
    const auto scored = slotScores(frames, bass, candidates);
    double total = 0;
    std::size_t sounding = 0;
    for (std::size_t s = 0; s < scored.slotCount(); ++s) {
        const auto row = scored.row(s);
        // Silent slots are left out, so long rests do not lower the fit. The maximum below also
        // stops before the last entry, so the no-chord score cannot pass for a candidate's.
        if (row.back() == 1.0f) continue;
        total += *std::max_element(row.begin(), row.end() - 1);
        ++sounding;
    }
    return sounding == 0 ? 0.0f : static_cast<float>(total / static_cast<double>(sounding));
}

// Finds the path with the highest sum of scores minus change costs, keeping only the best total
// per state from slot to slot and the predecessors to walk back. similarity must be as wide as a
// score row. Scores that do not fill one row give an empty path.
std::vector<std::int32_t> ChordFollower::viterbi(std::span<const float> scores, std::size_t states,
                                                 std::span<const float> similarity) {
    if (states == 0 || scores.size() < states) return {};
    const std::size_t slots = scores.size() / states;
    const std::size_t none = states - 1;
    std::vector<double> cost(states * states, 0.0);
    // Staying costs nothing. A change of chord costs 1 plus the similarity, so near relatives are
    // the hardest to swap: triads sharing two of three tones, such as C and Am, cost at least
    // 1.67. A chord scoring 0.2 better per slot must then lead for about nine slots to win.
    for (std::size_t j = 0; j < states; ++j)
        for (std::size_t k = 0; k < states; ++k)
            if (j != k)
                cost[j * states + k] = j == none || k == none
                                           ? changeToSilence
                                           : 1.0 + static_cast<double>(similarity[j * states + k]);

    // One predecessor per slot and state: the table grows with the candidates.
    std::vector<std::int32_t> from(slots * states, 0);
    std::vector<double> previous(scores.begin(),
                                 scores.begin() + static_cast<std::ptrdiff_t>(states));
    std::vector<double> current(states);
    for (std::size_t s = 1; s < slots; ++s) {
        const float* row = scores.data() + s * states;
        for (std::size_t j = 0; j < states; ++j) {
            // Starting from the state itself and asking for strictly more makes a tie stay on the
            // chord instead of changing.
            double best = previous[j];
            std::size_t chosen = j;
            const double* costs = cost.data() + j * states;
            for (std::size_t k = 0; k < states; ++k) {
                if (k == j) continue;
                const double value = previous[k] - costs[k];
                if (value > best) {
                    best = value;
                    chosen = k;
                }
            }
            current[j] = best + row[j];
            from[s * states + j] = static_cast<std::int32_t>(chosen);
        }
        std::swap(previous, current);
    }
    std::size_t state = 0;
    for (std::size_t j = 1; j < states; ++j)
        if (previous[j] > previous[state]) state = j;
    std::vector<std::int32_t> path(slots);
    // Row s of from names the state in slot s - 1, so each slot is written before its predecessor
    // is looked up. Row 0 is only zeros, and what is read from it is not used.
    for (std::size_t s = slots; s-- > 0;) {
        path[s] = static_cast<std::int32_t>(state);
        state = static_cast<std::size_t>(from[s * states + state]);
    }
    return path;
}

// Runs are told apart by name, so states of one name with different shapes form a single run. The
// last name, for no chord, is treated like the others, which means short pauses are absorbed as
// well.
std::vector<std::int32_t> ChordFollower::absorbShortRuns(std::vector<std::int32_t> path,
                                                         const std::vector<std::string>& names,
                                                         std::span<const float> scores) {
    const std::size_t states = names.size();
    auto nameAt = [&](std::size_t s) -> const std::string& {
        return names[static_cast<std::size_t>(path[s])];
    };
    // The runs are found afresh after each takeover, since the absorbed run joins its neighbour
    // and may close a gap between two runs of one name. There is at least one run fewer each time,
    // so the loop ends. A run alone in the take is kept however short.
    for (;;) {
        const auto runs = runsOf(path.size(), nameAt);
        if (runs.size() < 2) break;
        std::optional<std::size_t> shortest;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const std::size_t length = runs[r].second - runs[r].first;
            // Strictly shorter, so among runs of equal length the earliest goes first.
            if (length <= shortRun &&
                (!shortest || length < runs[*shortest].second - runs[*shortest].first))
                shortest = r;
        }
        if (!shortest) break;
        const auto [a, b] = runs[*shortest];
        auto scoreOver = [&](std::int32_t state) {
            double sum = 0;
            for (std::size_t s = a; s < b; ++s)
                sum += scores[s * states + static_cast<std::size_t>(state)];
            return sum;
        };
        std::int32_t winner;
        // A run at either end of the path has one neighbour, which takes it without comparison.
        // Between two neighbours an equal sum goes to the earlier one.
        if (a == 0) {
            winner = path[b];
        } else if (b == path.size()) {
            winner = path[a - 1];
        } else {
            winner = scoreOver(path[b]) > scoreOver(path[a - 1]) ? path[b] : path[a - 1];
        }
        std::fill(path.begin() + static_cast<std::ptrdiff_t>(a),
                  path.begin() + static_cast<std::ptrdiff_t>(b), winner);
    }
    return path;
}

Seconds ChordFollower::snapToOnset(Seconds time, std::span<const float> strengths) {
    const auto count = static_cast<std::int64_t>(strengths.size());
    std::optional<std::int64_t> best;
    for (std::int64_t n = NoteFinderWindows::frame(time - Seconds(onsetReach)); n < count; ++n) {
        const Seconds t = NoteFinderWindows::time(n);
        if (t > time + Seconds(onsetReach)) break;
        if (t < time - Seconds(onsetReach)) continue;
        const float strength = strengths[static_cast<std::size_t>(n)];
        // The first onset must exceed the threshold and later ones must beat the best so far, so
        // equals go to the earliest: 0.35, 0.6, 0.6 picks the second frame. With no onset strong
        // enough the time comes back unchanged.
        if (best ? strength > strengths[static_cast<std::size_t>(*best)] : strength > onsetStrength)
            best = n;
    }
    return best ? NoteFinderWindows::time(*best) : time;
}

std::vector<ChordSpan> ChordFollower::withHeldBass(std::vector<ChordSpan> spans,
                                                   const NoteFrames& bass) {
    if (!bass.usable() || bass.count < 1) return spans;
    for (auto& span : spans) {
        if (span.shape) continue;
        const auto chord = ChordSymbol::parse(span.chord);
        // Names that do not parse and chords that already have a slash bass are left as they are.
        if (!chord || chord->bass()) continue;
        const std::int64_t from =
            std::clamp<std::int64_t>(NoteFinderWindows::frame(span.start), 0, bass.count);
        // Clamping with from as the lower bound keeps the range from running backwards; a span
        // outside the bass frames then has no energy and keeps its name.
        const std::int64_t to =
            std::clamp<std::int64_t>(NoteFinderWindows::frame(span.end), from, bass.count);
        std::array<double, 12> energy{};
        for (std::int64_t n = from; n < to; ++n) {
            const float* row = bass.notes.data() + n * keys;
            for (int k = 0; k + lowestKey <= highestBassNote; ++k)
                energy[static_cast<std::size_t>(k + lowestKey) % 12] +=
                    static_cast<double>(row[k]) * row[k];
        }
        double total = 0;
        for (double e : energy)
            total += e;
        if (!(total > heldBassFloor)) continue;
        const auto held =
            static_cast<int>(std::max_element(energy.begin(), energy.end()) - energy.begin());
        // With 6 of 10 units of energy on E, a C major span becomes C/E, since 0.6 reaches 0.55;
        // with 5 of 10 it stays C. Only the name is changed, never the times.
        if (held == chord->root().value() || !chord->pitchClasses().contains(held) ||
            energy[static_cast<std::size_t>(held)] < heldBassShare * total)
            continue;
        span.chord = ChordSymbol(chord->root(), chord->quality(), PitchClass(held)).description();
    }
    return spans;
}

std::vector<ChordSpan> ChordFollower::follow(const NoteFrames& frames,
                                             const std::optional<NoteFrames>& bass,
                                             const std::vector<ChordCandidate>& candidates,
                                             const std::optional<BeatGrid>& grid) {
    if (refused(frames, candidates)) return {};
    const auto scored = slotScores(frames, bass, candidates);
    const std::size_t states = scored.states, none = states - 1;
    const std::size_t slots = scored.slotCount();

    std::vector<std::array<float, 12>> classes;
    for (const auto& c : candidates)
        classes.push_back(pitchClassVector(c.keyTemplate));
    std::vector<float> similarity(states * states, 0.0f);
    // Only pairs of chords are filled in. The row and column of the no-chord state keep the zeros
    // viterbi expects.
    for (std::size_t l = 0; l < none; ++l)
        for (std::size_t m = 0; m < none; ++m) {
            float keyDot = 0, classDot = 0;
            for (std::size_t k = 0; k < ChordCandidate::keyCount; ++k)
                keyDot += candidates[l].keyTemplate[k] * candidates[m].keyTemplate[k];
            for (std::size_t b = 0; b < 12; ++b)
                classDot += classes[l][b] * classes[m][b];
            // The larger overlap counts: two chords of the same tones in different octaves share
            // few keys but have a class overlap of 1, and should be just as costly to swap.
            similarity[l * states + m] = std::max(keyDot, classDot);
        }

    std::vector<std::string> names;
    for (const auto& c : candidates)
        names.push_back(c.name);
    // The no-chord state needs a name too, because absorbShortRuns takes the number of names as
    // the width of a score row.
    names.emplace_back();

    auto path = absorbShortRuns(viterbi(scored.scores, states, similarity), names, scored.scores);

    // Weak edges of a chord next to silence become silence.
    const auto none32 = static_cast<std::int32_t>(none);
    // Looks at the slot's own mean, since the scores come from windows that carry sound up to five
    // slots into silence. It may only be asked about slots holding a chord: the no-chord state has
    // no candidate to index.
    auto weak = [&](std::size_t s) {
        const auto mean = std::span<const float>(scored.means).subspan(s * keys, keys);
        return cosine(mean, candidates[static_cast<std::size_t>(path[s])].keyTemplate) < weakEdge;
    };
    // The ranges are fixed before the loop starts, so writing no chord into path does not disturb
    // them. A range may hold several different chords in a row; only its outer edges touch
    // silence.
    for (const auto& [a, b] : runsOf(slots, [&](std::size_t s) { return path[s] == none32; })) {
        if (path[a] == none32) continue;
        std::size_t firstKept = a;
        bool trimTail = b != slots;
        // The start and end of the take are not edges next to silence and are left alone. The
        // front loop stops before the last slot, so every range keeps at least one slot; if it
        // gets that far, nothing is left for the tail to trim.
        if (a != 0 && b - a >= 2) {
            std::size_t s = a;
            while (s < b - 1 && weak(s))
                path[s++] = none32;
            firstKept = s;
            if (s == b - 1) trimTail = false;
        }
        // If slots 10 and 11 of [10, 14) were cleared, firstKept is 12: slot 13 may still go, but
        // 12 stays.
        if (trimTail)
            for (std::size_t s = b - 1; s > firstKept && weak(s); --s)
                path[s] = none32;
    }

    std::vector<ChordSpan> spans;
    // Grouping by name joins neighbouring states that differ only in shape into one span.
    for (const auto& [a, b] : runsOf(slots, [&](std::size_t s) -> const std::string& {
             return names[static_cast<std::size_t>(path[s])];
         })) {
        if (path[a] == none32) continue;
        std::map<std::int32_t, std::size_t> uses;
        for (std::size_t s = a; s < b; ++s)
            ++uses[path[s]];
        // The span takes the shape of the state it uses in most slots. The map is ordered and the
        // test strict, so a tie goes to the earlier candidate.
        auto most = uses.begin();
        for (auto it = uses.begin(); it != uses.end(); ++it)
            if (it->second > most->second) most = it;
        spans.push_back({Seconds(static_cast<double>(a) * slotSeconds),
                         Seconds(static_cast<double>(b) * slotSeconds),
                         names[static_cast<std::size_t>(path[a])],
                         candidates[static_cast<std::size_t>(most->first)].shape, false});
    }

    // Goes from left to right because each start is held at least 0.05 s after the previous one,
    // which is already final. The onset is sought first and the grid applied to its result. Where
    // the limits clash, staying 0.05 s before the span's own end wins over the distance from the
    // previous start.
    for (std::size_t i = 0; i < spans.size(); ++i) {
        Seconds snapped = snapToOnset(spans[i].start, scored.onsetStrengths);
        if (grid) snapped = grid->snap(snapped);
        const Seconds oldStart = spans[i].start;
        const Seconds lowest = i == 0 ? Seconds(0) : spans[i - 1].start + Seconds(shortestSpan);
        spans[i].start = std::max(
            std::min(std::max(snapped, lowest), spans[i].end - Seconds(shortestSpan)), Seconds(0));
        // The previous end still holds the old boundary, so it is compared with the old start.
        // Touching spans move together without a gap or overlap, while a silence between spans
        // stays.
        if (i > 0 && touches(spans[i - 1].end, oldStart)) spans[i - 1].end = spans[i].start;
    }
    // The last end has no following start to move it, so it is snapped here, to the grid alone.
    if (grid && !spans.empty())
        spans.back().end =
            std::max(grid->snap(spans.back().end), spans.back().start + Seconds(shortestSpan));

    // Trimming and snapping can leave spans short again after absorbShortRuns. A short one goes to
    // the span before it if they touch, or else to the one after; one standing alone between
    // silences stays. After an erase i is not advanced, so the span now in that place is tested
    // too.
    for (std::size_t i = 0; i < spans.size();) {
        if ((spans[i].end - spans[i].start).value() >= shortChord) {
            ++i;
            continue;
        }
        if (i > 0 && touches(spans[i - 1].end, spans[i].start)) {
            spans[i - 1].end = spans[i].end;
        } else if (i + 1 < spans.size() && touches(spans[i + 1].start, spans[i].end)) {
            spans[i + 1].start = spans[i].start;
        } else {
            ++i;
            continue;
        }
        spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(i));
        // Taking out a short span can bring two of the same name together: C 0 to 2, G 2 to 2.5
        // and C 2.5 to 4 end up as a single C from 0 to 4.
        if (i > 0 && i < spans.size() && spans[i - 1].chord == spans[i].chord &&
            touches(spans[i - 1].end, spans[i].start)) {
            spans[i - 1].end = spans[i].end;
            spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    // A span of one slot or less is no chord; the margin absorbs the rounding of slot times.
    std::erase_if(spans, [](const ChordSpan& s) {
        return (s.end - s.start).value() <= shortestSpan + touching;
    });
    return spans;
}

}  // namespace cadrillo
