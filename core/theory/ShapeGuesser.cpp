/*
 * Finds fret shapes for a chord on a given tuning and capo. With usable heard energies, guess
 * searches for the shape that fits them best; otherwise it tries the shape library in standard
 * tuning and then searches for the cheapest shape of chord tones. All searches share one
 * depth-first walk over the strings, which carries its running totals in a State. That walk
 * applies the rules of cost and isPlayable piece by piece, so a change to either must be made in
 * both places. heardEnergy produces the per-key averages that guess and addRingingOpenStrings
 * take.
 */
#include "core/theory/ShapeGuesser.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>

namespace cadrillo::ShapeGuesser {

namespace {

// The remainder of a negative number is negative in C++, so 12 is added before the second one: -1
// gives 11.
int pcOf(int note) {
    return ((note % 12) + 12) % 12;
}

bool inPianoRange(int note) {
    return note >= lowestPianoNote && note < lowestPianoNote + pianoKeys;
}

// Bit n stands for pitch class n, so {0, 4, 7} becomes 1 + 16 + 128 = 145. Set tests then take a
// single operation.
unsigned maskOf(const std::set<int>& pcs) {
    unsigned mask = 0;
    for (int pc : pcs)
        mask |= 1u << pcOf(pc);
    return mask;
}

// The candidate search. The windows 1-4 ... 9-12 are searched as groups by the lowest
// fretted fret m (and one group without fretted strings), so each shape is met once; the
// playability rules prune a partial shape as soon as no completion can pass them, and a
// bound on the cost or the heard-energy score prunes what cannot beat the best so far.
class Search {
  public:
    // One way to play a string; without a fret the string is muted and the note has no meaning.
    struct Choice {
        std::optional<int> fret;
        int note = 0;
    };

    Search(const Tuning& tuning, int capo, const ChordSymbol& chord, bool chordTonesOnly)
        : strings_(static_cast<int>(tuning.notes.size())),
          chordTonesOnly_(chordTonesOnly),
          chordMask_(maskOf(chord.pitchClasses())),
          requiredMask_(maskOf(requiredTones(chord))),
          lowestPc_(lowestTone(chord).value()) {
        for (int note : tuning.notes)
            open_.push_back(note + capo);
    }

    // Heard energies for the score bound and for ordering the choices.
    void setEnergies(const std::vector<float>& energies) {
        // Only the address is kept, so the vector must outlive the search. Call this before run,
        // which sorts the choices and scores shapes by these energies.
        energies_ = &energies;
        double squares = 0;
        for (float e : energies)
            squares += static_cast<double>(e) * e;
        norm_ = std::sqrt(squares);
    }

    // Calls visit(shape state) for every playable shape; visit returns nothing. When bound is
    // set, a partial shape is dropped when bound(state, depth) says no completion can win.
    template <class Visit, class Bound>
    void run(Visit&& visit, Bound&& bound) {
        // The fret list and note counts are shared by the whole walk and start afresh for each
        // group. A visitor must copy frets() during its call, as the walk changes them afterwards.
        if (strings_ <= 0) return;
        for (int m = 0; m <= 12; ++m) {
            prepareGroup(m);
            frets_.assign(static_cast<std::size_t>(strings_), std::nullopt);
            counts_.fill(0);
            State state;
            descend(0, state, visit, bound);
        }
    }

    // Totals of the strings decided so far. Each step of the walk works on its own copy, so going
    // back needs no undoing here.
    struct State {
        int sounding = 0;
        int opens = 0;
        int inner = 0;
        // Muted strings since the last sounding one. They move into inner only once another string
        // sounds, so muted strings at either edge cost nothing.
        int gap = 0;
        int fingers = 0;       // a string above the group's lowest fret, or a barre at it, each
        bool inBarre = false;  // a string at the lowest fret can join the barre before it
        int maxFret = 0;
        int lowest = INT_MAX;
        unsigned pcs = 0;
        bool hasLowestFret = false;
        double energy = 0;  // heard energy of the distinct notes in the piano range
        int distinct = 0;
    };

    int group() const { return m_; }
    const std::vector<std::optional<int>>& frets() const { return frets_; }

    // Frets x32010 have lowest fret 1, span 2, five sounding strings and two open ones: 0.6 + 1.0
    // + 0.4 - 0.6 = 1.4.
    double costOf(const State& s) const {
        const double low = m_ > 0 ? m_ : 0;
        const double span = m_ > 0 ? s.maxFret - m_ : 0;
        return 0.6 * low + 0.5 * span + 1.5 * s.inner + 0.4 * (6 - s.sounding) - 0.3 * s.opens;
    }

    // The first part is the cosine between the heard energies and a vector with 1 at each distinct
    // note of the shape, so extra notes with little energy lower it. The small cost share decides
    // between shapes that fit about equally well. The maximum with 1 avoids dividing by zero when
    // no note lies in the piano range.
    double scoreOf(const State& s) const {
        return s.energy / (norm_ * std::sqrt(std::max(1, s.distinct))) - 0.01 * costOf(s);
    }

    // No completion of the partial shape costs less than this.
    double costBound(const State& s, int depth) const {
        const double low = m_ > 0 ? m_ : 0;
        // Before any fretted string maxFret is still 0, hence the maximum with the group's fret.
        // Span and inner mutes can only grow, so the remaining strings lower the cost through
        // sounding and open strings alone.
        const double span = m_ > 0 ? std::max(s.maxFret, m_) - m_ : 0;
        return 0.6 * low + 0.5 * span + 1.5 * s.inner + 0.4 * (6 - s.sounding) - 0.3 * s.opens +
               suffixCostMin_[static_cast<std::size_t>(depth)];
    }

    // No completion scores more than this. A completion adding q notes of positive energy has
    // at most the energy so far plus the q largest per-string maxima over at least as many
    // notes; a completion with a negative sum scores below 0.
    double scoreBound(const State& s, int depth) const {
        const auto& top = topEnergy_[static_cast<std::size_t>(depth)];
        double best = 0;
        // Every count has to be tried, as a further note raises both sum and divisor: with norm 1,
        // one note of 0.6 scores 0.6, but adding 0.1 gives 0.7 / 1.41, about 0.5.
        for (std::size_t k = 0; k < top.size(); ++k)
            best = std::max(best,
                            (s.energy + top[k]) /
                                (norm_ * std::sqrt(std::max(1, s.distinct + static_cast<int>(k)))));
        return best - 0.01 * costBound(s, depth);
    }

  private:
    // Notes outside the piano range count as silent, as do all notes when no energies are set.
    double energyAt(int note) const {
        if (!energies_ || !inPianoRange(note)) return 0;
        return (*energies_)[static_cast<std::size_t>(note - lowestPianoNote)];
    }

    bool allowed(int note) const { return !chordTonesOnly_ || (chordMask_ >> pcOf(note) & 1u); }

    // Lists the choices of each string for lowest fret m, then builds the tables that the pruning
    // reads. Entry d of a table sums up strings d to the last; the extra entry at the end stands
    // for no strings left.
    void prepareGroup(int m) {
        m_ = m;
        // A window spans four frets but stops at fret 12: m = 5 reaches 8, while m = 10 reaches 12
        // and m = 12 holds just that fret.
        const int highestFret = m == 0 ? 0 : std::min(m, 9) + 3;
        const auto n = static_cast<std::size_t>(strings_);
        choices_.assign(n, {});
        suffixPcs_.assign(n + 1, 0);
        suffixLowNote_.assign(n + 1, INT_MAX);
        // Group 0 has no fretted strings, so its lowest-fret condition counts as met from the
        // start.
        suffixCanLowestFret_.assign(n + 1, m == 0);
        suffixCostMin_.assign(n + 1, 0);
        std::vector<double> stringEnergy(n, 0);
        for (std::size_t s = 0; s < n; ++s) {
            auto& list = choices_[s];
            if (allowed(open_[s])) list.push_back({0, open_[s]});
            bool fretted = false;
            if (m > 0)
                for (int f = m; f <= highestFret; ++f)
                    if (allowed(open_[s] + f)) {
                        list.push_back({f, open_[s] + f});
                        fretted = true;
                    }
            double best = 0;
            for (const auto& c : list)
                best = std::max(best, energyAt(c.note));
            stringEnergy[s] = best;
            if (energies_) {
                // Loud notes first give a high score early, which lets the bound cut more of the
                // later branches. The muted choice is appended after sorting so that it stays
                // last.
                std::stable_sort(list.begin(), list.end(), [&](const Choice& a, const Choice& b) {
                    return energyAt(a.note) > energyAt(b.note);
                });
            }
            list.push_back({std::nullopt, 0});  // muted, tried last
            (void)fretted;
        }
        // Goes backwards because each entry extends the one after it.
        for (std::size_t s = n; s-- > 0;) {
            unsigned pcs = 0;
            int lowNote = INT_MAX;
            bool canLowestFret = false;
            double minContribution = 0;
            for (const auto& c : choices_[s]) {
                if (!c.fret) continue;
                pcs |= 1u << pcOf(c.note);
                // Tracks the lowest note on offer that has the pitch class the chord needs at the
                // bottom.
                if (pcOf(c.note) == lowestPc_) lowNote = std::min(lowNote, c.note);
                if (*c.fret == m) canLowestFret = true;
                // A sounding string takes 0.4 off the cost and an open one another 0.3, hence -0.7
                // and -0.4; a muted string changes nothing.
                minContribution = std::min(minContribution, *c.fret == 0 ? -0.7 : -0.4);
            }
            suffixPcs_[s] = suffixPcs_[s + 1] | pcs;
            suffixLowNote_[s] = std::min(suffixLowNote_[s + 1], lowNote);
            suffixCanLowestFret_[s] = suffixCanLowestFret_[s + 1] || canLowestFret;
            suffixCostMin_[s] = suffixCostMin_[s + 1] + minContribution;
        }
        topEnergy_.assign(n + 1, {});
        for (std::size_t d = 0; d <= n; ++d) {
            std::vector<double> rest(stringEnergy.begin() + static_cast<std::ptrdiff_t>(d),
                                     stringEnergy.end());
            std::sort(rest.begin(), rest.end(), std::greater<>());
            // Running sums of the largest string maxima: energies 0.2, 0.5 and 0 give 0, 0.5, 0.7.
            auto& prefix = topEnergy_[d];
            prefix.push_back(0);
            for (double e : rest)
                if (e > 0) prefix.push_back(prefix.back() + e);
        }
    }

    // Tells whether the remaining strings could still complete a playable shape; at full depth it
    // checks the finished shape itself.
    bool feasible(const State& s, int depth) const {
        const auto d = static_cast<std::size_t>(depth);
        if (s.sounding + (strings_ - depth) < 3) return false;
        // Drops the branch when a required tone is still missing and no remaining string offers
        // it.
        if ((requiredMask_ & ~s.pcs) & ~suffixPcs_[d]) return false;
        // A wrong lowest note can be mended only by a later string that goes strictly below it,
        // which may happen in tunings whose strings do not rise in order.
        if (s.sounding > 0 && pcOf(s.lowest) != lowestPc_ && suffixLowNote_[d] >= s.lowest)
            return false;
        // Requiring a string at fret m keeps a shape out of the groups below its real lowest fret,
        // so it is not found twice.
        if (!s.hasLowestFret && !suffixCanLowestFret_[d]) return false;
        return true;
    }

    template <class Visit, class Bound>
    void descend(int depth, const State& s, Visit& visit, Bound& bound) {
        // The cheap playability test comes first; the bound depends on the best shape found so far
        // and so cuts more as the search goes on.
        if (!feasible(s, depth)) return;
        if (!bound(s, depth)) return;
        if (depth == strings_) {
            if ((s.pcs & requiredMask_) == requiredMask_ && pcOf(s.lowest) == lowestPc_) visit(s);
            return;
        }
        const auto d = static_cast<std::size_t>(depth);
        for (const auto& c : choices_[d]) {
            State next = s;
            if (!c.fret) {
                if (s.sounding > 0) ++next.gap;
            } else {
                if (s.sounding > 0) {
                    next.inner += s.gap;
                    // At most one muted string may lie between sounding ones. This exit and the
                    // one for fingers must stay ahead of the note count below, which is undone
                    // only after the recursion.
                    if (next.inner >= 2) continue;
                }
                next.gap = 0;
                ++next.sounding;
                if (*c.fret == 0) {
                    ++next.opens;
                    // An open string ends the barre, whereas a muted one leaves it running, just
                    // as in isPlayable.
                    next.inBarre = false;
                } else {
                    if (*c.fret > m_) {
                        ++next.fingers;
                    } else if (!next.inBarre) {
                        ++next.fingers;
                        next.inBarre = true;
                    }
                    if (*c.fret == m_) next.hasLowestFret = true;
                    // Every shape of the group holds a barre at its lowest fret.
                    if (next.fingers + (next.hasLowestFret ? 0 : 1) > 4) continue;
                    next.maxFret = std::max(next.maxFret, *c.fret);
                }
                next.lowest = std::min(next.lowest, c.note);
                next.pcs |= 1u << pcOf(c.note);
                // The count goes up for every sounding string in range, but energy and distinct
                // grow only at the first, so two strings in unison are scored once.
                if (inPianoRange(c.note) &&
                    counts_[static_cast<std::size_t>(c.note - lowestPianoNote)]++ == 0) {
                    next.energy += energyAt(c.note);
                    ++next.distinct;
                }
            }
            // Set before descending, because the visitor reads the finished shape from this list.
            frets_[d] = c.fret;
            descend(depth + 1, next, visit, bound);
            frets_[d].reset();
            // Must mirror the condition of the increment above, or the counts would drift between
            // branches.
            if (c.fret && inPianoRange(c.note))
                --counts_[static_cast<std::size_t>(c.note - lowestPianoNote)];
        }
    }

    int strings_;
    bool chordTonesOnly_;
    unsigned chordMask_;
    unsigned requiredMask_;
    int lowestPc_;
    std::vector<int> open_;

    const std::vector<float>* energies_ = nullptr;
    double norm_ = 1;

    int m_ = 0;
    std::vector<std::vector<Choice>> choices_;
    std::vector<unsigned> suffixPcs_;
    std::vector<int> suffixLowNote_;
    std::vector<char> suffixCanLowestFret_;
    std::vector<double> suffixCostMin_;
    std::vector<std::vector<double>> topEnergy_;

    std::vector<std::optional<int>> frets_;
    // How many strings on the current path sound each piano key.
    std::array<int, pianoKeys> counts_{};
};

bool usableEnergies(const std::optional<std::vector<float>>& energies) {
    // Anything but one value per piano key is taken as no heard energies.
    if (!energies || energies->size() != static_cast<std::size_t>(pianoKeys)) return false;
    double squares = 0;
    for (float e : *energies)
        squares += static_cast<double>(e) * e;
    // The sum rejects silence, and also NaN and infinite values, which would spoil every score. It
    // also ensures that the norm used as a divisor is not zero.
    return squares > 0 && std::isfinite(squares);
}

}  // namespace

PitchClass lowestTone(const ChordSymbol& chord) {
    return chord.bass().value_or(chord.root());
}

// The root and the bass are added even where the quality does not list them: C over a G bass also
// requires 7.
std::set<int> requiredTones(const ChordSymbol& chord) {
    std::set<int> tones;
    for (int interval : chord.quality().required)
        tones.insert(chord.root().transposed(interval).value());
    tones.insert(chord.root().value());
    tones.insert(lowestTone(chord).value());
    return tones;
}

// Counts between the first and last sounding string: x3x010 gives 1 and x32010 gives 0. With no
// sounding string first stays -1 and the result is 0.
int innerMutedCount(const ChordShape& shape) {
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int>(shape.frets.size()); ++i)
        if (shape.frets[static_cast<std::size_t>(i)]) {
            if (first < 0) first = i;
            last = i;
        }
    int muted = 0;
    for (int i = first + 1; first >= 0 && i < last; ++i)
        if (!shape.frets[static_cast<std::size_t>(i)]) ++muted;
    return muted;
}

// The same sum as costOf, taken from a finished shape. Open strings do not count towards the
// lowest fret or the span.
double cost(const ChordShape& shape) {
    int low = INT_MAX, high = INT_MIN, sounding = 0, opens = 0;
    for (const auto& fret : shape.frets) {
        if (!fret) continue;
        ++sounding;
        if (*fret == 0) {
            ++opens;
        } else if (*fret > 0) {
            low = std::min(low, *fret);
            high = std::max(high, *fret);
        }
    }
    const double lowest = low == INT_MAX ? 0 : low;
    const double span = low == INT_MAX ? 0 : high - low;
    return 0.6 * lowest + 0.5 * span + 1.5 * innerMutedCount(shape) + 0.4 * (6 - sounding) -
           0.3 * opens;
}

bool isPlayable(const ChordShape& shape, const Tuning& tuning, int capo, PitchClass lowest,
                const std::set<int>& required) {
    const auto notes = shape.pitches(tuning, capo);
    // This also protects the next line, which needs at least one note to find a minimum.
    if (notes.size() < 3) return false;
    if (PitchClass(*std::min_element(notes.begin(), notes.end())) != lowest) return false;
    std::set<int> sounding;
    for (int note : notes)
        sounding.insert(PitchClass(note).value());
    for (int tone : required)
        if (!sounding.count(PitchClass(tone).value())) return false;
    int low = INT_MAX, high = INT_MIN;
    for (const auto& fret : shape.frets)
        if (fret && *fret > 0) {
            low = std::min(low, *fret);
            high = std::max(high, *fret);
        }
    if (low != INT_MAX) {
        if (high - low > 3) return false;
        // One finger per string above the lowest fret and one per barre at the lowest fret. A
        // barre would stop an open string it crossed, so an open string between strings at the
        // lowest fret parts them into barres of their own.
        int fingers = 0;
        bool inBarre = false;
        // For 133211 the first 1 starts a barre, 3, 3 and 2 take a finger each and the last two 1s
        // join the barre: 4 fingers, still allowed.
        for (const auto& fret : shape.frets) {
            if (!fret) continue;
            if (*fret == 0) {
                inBarre = false;
            } else if (*fret > low) {
                ++fingers;
            } else if (*fret == low && !inBarre) {
                ++fingers;
                inBarre = true;
            }
        }
        if (fingers > 4) return false;
    }
    return innerMutedCount(shape) < 2;
}

std::vector<ChordShape> candidates(const ChordSymbol& chord, const Tuning& tuning, int capo,
                                   bool chordTonesOnly) {
    Search search(tuning, capo, chord, chordTonesOnly);
    std::vector<ChordShape> out;
    // No bound is applied, so every shape that passes the playability rules is collected, from the
    // lowest group upwards.
    search.run([&](const Search::State&) { out.push_back(ChordShape{search.frets()}); },
               [](const Search::State&, int) { return true; });
    return out;
}

std::optional<ChordShape> guess(std::string_view chordName, const Tuning& tuning, int capo,
                                const std::optional<std::vector<float>>& heardEnergies) {
    const auto chord = ChordSymbol::parse(chordName);
    if (!chord) return std::nullopt;

    if (usableEnergies(heardEnergies)) {
        // Notes outside the chord are allowed here, since the player may have sounded them; the
        // required tones must still be present. If nothing is found the result is none, without a
        // turn to the library.
        Search search(tuning, capo, *chord, false);
        search.setEnergies(*heardEnergies);
        std::optional<ChordShape> best;
        double bestScore = -std::numeric_limits<double>::infinity();
        search.run(
            [&](const Search::State& s) {
                const double score = search.scoreOf(s);
                if (!best || score > bestScore) {
                    best = ChordShape{search.frets()};
                    bestScore = score;
                }
            },
            [&](const Search::State& s, int depth) {
                // Until a first shape exists nothing is cut. After that a branch must promise
                // strictly more, so among equal scores the earlier shape stays.
                return !best || search.scoreBound(s, depth) > bestScore;
            });
        return best;
    }

    // A capo of 0 or less leaves the name as it is.
    if (tuning == Tuning::standard())
        if (auto shape = ChordShapeLibrary::shape(chordName, tuning, std::max(capo, 0)))
            return shape;

    Search search(tuning, capo, *chord, true);
    std::optional<ChordShape> best;
    double bestCost = std::numeric_limits<double>::infinity();
    search.run(
        [&](const Search::State& s) {
            const double c = search.costOf(s);
            // The strict comparison leaves a tie to the shape met first, which comes from the same
            // or a lower fret group.
            if (!best || c < bestCost) {
                best = ChordShape{search.frets()};
                bestCost = c;
            }
        },
        [&](const Search::State& s, int depth) {
            return !best || search.costBound(s, depth) < bestCost;
        });
    return best;
}

std::optional<std::vector<float>> heardEnergy(const std::vector<float>& frames, int frameCount,
                                              const std::vector<ChordSpan>& timeline,
                                              std::string_view chordName) {
    // A negative count is ruled out first, because converted to an unsigned size it would become
    // huge.
    if (frameCount < 0 || frames.size() < static_cast<std::size_t>(frameCount) * pianoKeys)
        return std::nullopt;
    std::vector<const ChordSpan*> spans;
    for (const auto& span : timeline)
        if (span.chord == chordName) spans.push_back(&span);
    if (spans.empty()) return std::nullopt;
    std::vector<double> sum(pianoKeys, 0);
    int added = 0;
    // Frame times advance by 256 / 22050 s, less a fixed correction for each full 172 frames. The
    // division k / 172 is a whole-number one: frame 344 lies at 3.9938 - 0.0207, about 3.973 s.
    for (int k = 0; k < frameCount; ++k) {
        const double time =
            k * 256.0 / 22050.0 - static_cast<double>(k / 172) * 0.010326077097505668;
        // The end is excluded, so a frame exactly between two adjoining spans belongs to the later
        // one.
        const bool inSpan = std::any_of(spans.begin(), spans.end(), [&](const ChordSpan* span) {
            return Seconds(time) >= span->start && Seconds(time) < span->end;
        });
        if (!inSpan) continue;
        const float* frame = frames.data() + static_cast<std::size_t>(k) * pianoKeys;
        for (int i = 0; i < pianoKeys; ++i)
            sum[static_cast<std::size_t>(i)] += frame[i];
        ++added;
    }
    // The spans may hold no frame at all; returning here avoids a division by zero.
    if (added == 0) return std::nullopt;
    std::vector<float> mean(pianoKeys);
    for (int i = 0; i < pianoKeys; ++i)
        mean[static_cast<std::size_t>(i)] =
            static_cast<float>(sum[static_cast<std::size_t>(i)] / added);
    return mean;
}

// Opens muted strings whose open note was heard clearly enough next to the notes of the shape. The
// average is taken from the shape as given, so strings opened here do not shift the threshold for
// later ones.
std::optional<ChordShape> addRingingOpenStrings(const ChordShape& shape, const Tuning& tuning,
                                                int capo, const std::vector<float>& heardEnergies) {
    if (heardEnergies.size() != static_cast<std::size_t>(pianoKeys)) return std::nullopt;
    const auto energyAt = [&](int note) {
        return static_cast<double>(heardEnergies[static_cast<std::size_t>(note - lowestPianoNote)]);
    };
    const std::size_t strings = std::min(shape.frets.size(), tuning.notes.size());
    int lowestString = -1;
    double total = 0;
    int counted = 0;
    for (std::size_t i = 0; i < strings; ++i) {
        if (!shape.frets[i]) continue;
        if (lowestString < 0) lowestString = static_cast<int>(i);
        const int note = tuning.notes[i] + capo + *shape.frets[i];
        if (inPianoRange(note)) {
            total += energyAt(note);
            ++counted;
        }
    }
    if (lowestString < 0 || counted == 0) return std::nullopt;
    const double average = total / counted;
    ChordShape changed = shape;
    bool any = false;
    // Starts after the first sounding string, so the muted strings before it stay muted.
    for (std::size_t i = static_cast<std::size_t>(lowestString) + 1; i < strings; ++i) {
        if (shape.frets[i]) continue;
        const int note = tuning.notes[i] + capo;
        if (!inPianoRange(note)) continue;
        const double e = energyAt(note);
        // Both limits must hold: with an average of 0.4 the note needs 0.2, while with 0.2 the
        // fixed floor of 0.15 decides.
        if (e >= 0.15 && e >= 0.5 * average) {
            changed.frets[i] = 0;
            any = true;
        }
    }
    // None means that nothing changed, not that the shape is unusable.
    if (!any) return std::nullopt;
    return changed;
}

}  // namespace cadrillo::ShapeGuesser
