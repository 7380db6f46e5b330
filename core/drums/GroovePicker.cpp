/*
 * Scores a style's phrases when the picker is built, keeps the nearest eight, and maps the
 * region's bar onto a four-beat groove bar. From then on the fields are just read: timedBarHits
 * asks barHits, which gets the group's phrase from phrase() and spreads its hits through the step
 * map. Bars can therefore be asked for in any order with the same result. handVoice stands apart
 * and is applied by the caller to the hits it receives.
 */
#include "core/drums/GroovePicker.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace cadrillo::Drummer {

namespace {

std::vector<const GroovePhrase*> best(std::span<const GroovePhrase* const> phrases,
                                      const std::vector<double>& scores) {
    std::vector<std::size_t> order(phrases.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return scores[a] < scores[b]; });
    order.resize(std::min<std::size_t>(order.size(), 8));
    std::vector<const GroovePhrase*> out;
    for (auto i : order)
        out.push_back(phrases[i]);
    return out;
}

double tempoTerm(const GroovePhrase& phrase, std::optional<MeterTempo> tempo) {
    if (!tempo || phrase.bpm < MeterBPM(1)) return 0;
    // Twenty points an octave: against a tempo of 60, a phrase at 120 scores 20, the same as one
    // at 30. The early return for phrases under 1 BPM keeps zero out of the logarithm.
    return 20 * std::abs(std::log2(unrounded(phrase.bpm).value() / tempo->value()));
}

double loudnessTerm(const GroovePhrase& phrase, double loudness) {
    return 0.7 * std::abs(static_cast<double>(phrase.intensity) - loudness);
}

std::int64_t floorMod(std::int64_t a, std::int64_t n) {
    const auto r = a % n;
    return r < 0 ? r + n : r;
}

}  // namespace

GroovePicker::GroovePicker(const DrummerSettings& settings, const Grid& g) : s(settings), grid(g) {
    const auto& all = GrooveLibrary::phrases(s.style);
    std::vector<const GroovePhrase*> P;
    for (const auto& phrase : all)
        if (phrase.lead == s.lead) P.push_back(&phrase);
    // Too few phrases for this lead hand, so the whole style competes; clearing first keeps the
    // ones already collected from appearing twice.
    if (P.size() < 3) {
        P.clear();
        for (const auto& phrase : all)
            P.push_back(&phrase);
    }

    std::optional<MeterTempo> tempo;
    if (s.tempo) tempo = unrounded(std::clamp(*s.tempo, MeterBPM(30), MeterBPM(300)));
    const auto loudness = static_cast<double>(s.loudness);
    const auto kickSnareBusy = s.busyness(DrummerPiece::kickSnare);
    ranked = rank(P, tempo, kickSnareBusy.value_or(s.complexity), loudness);

    // The hand gets its own ranking when its busyness is set, or when just the kick and snare's
    // is, since ranked then aims at that value instead of the overall complexity. With neither set
    // it shares ranked.
    if (const auto handBusy = s.busyness(piece(s.lead))) {
        const auto n = P.size();
        std::vector<std::int64_t> counts(n);
        for (std::size_t i = 0; i < n; ++i)
            for (const auto& bar : P[i]->bars)
                counts[i] += std::count_if(bar.begin(), bar.end(),
                                           [](const GrooveHit& h) { return isTimeVoice(h.voice); });
        std::vector<std::size_t> order(n);
        std::iota(order.begin(), order.end(), 0);
        // Ties fall back to the index, which makes the order repeatable with an unstable sort.
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return counts[a] != counts[b] ? counts[a] < counts[b] : a < b;
        });
        const auto d = static_cast<std::int64_t>(n >= 3 ? n - 1 : 1);
        std::vector<std::int64_t> percentiles(n);
        // Five phrases get 0, 25, 50, 75 and 100 from the sparsest to the busiest. Writing through
        // order puts each value back at its phrase's index in P, as rankByHand expects; a single
        // phrase gets 0, with d kept at 1 to avoid dividing by zero.
        for (std::size_t j = 0; j < n; ++j)
            percentiles[order[j]] = static_cast<std::int64_t>(j) * 100 / d;
        handRanked = rankByHand(P, percentiles, *handBusy, tempo, loudness);
    } else if (kickSnareBusy) {
        handRanked = rank(P, tempo, s.complexity, loudness);
    }

    const auto F = 4 * grid.perBeat;
    const auto c = grid.perBar - grid.perBeat;
    for (std::int64_t j = 0; j < grid.perBar; ++j) {
        // The region's last beat plays the groove's fourth beat, and the beats before it run from
        // the start, wrapping after four. At four steps a beat, a 12-step bar plays 0-7 then
        // 12-15, and a 20-step bar plays 0-15 then 12-15 again.
        const auto v = j < c ? j % F : 3 * grid.perBeat + (j - c);
        source.push_back(std::clamp<std::int64_t>(v, 0, F - 1));
    }
    playedBy_.resize(static_cast<std::size_t>(std::max<std::int64_t>(F, 0)));
    // The inverse map: in that 20-step bar groove step 12 sounds at 12 and 16, while in the
    // 12-step bar groove steps 8-11 sound nowhere.
    for (std::size_t j = 0; j < source.size(); ++j)
        playedBy_[static_cast<std::size_t>(source[j])].push_back(static_cast<std::int64_t>(j));
}

std::vector<const GroovePhrase*> GroovePicker::rank(std::span<const GroovePhrase* const> phrases,
                                                    std::optional<MeterTempo> tempo,
                                                    std::int64_t target, double loudness) {
    std::vector<double> scores;
    for (const auto* p : phrases) {
        const auto complexity = static_cast<double>(std::abs(p->complexity - target));
        // Lower is closer. Being 10 off in complexity, 10 off in loudness and at double the tempo
        // costs 10 + 7 + 20 = 37.
        scores.push_back((complexity + loudnessTerm(*p, loudness)) + tempoTerm(*p, tempo));
    }
    return best(phrases, scores);
}

std::vector<const GroovePhrase*> GroovePicker::rankByHand(
    std::span<const GroovePhrase* const> phrases, std::span<const std::int64_t> percentiles,
    std::int64_t handBusy, std::optional<MeterTempo> tempo, double loudness) {
    std::vector<double> scores;
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        const auto percentile = i < percentiles.size() ? percentiles[i] : 0;
        const auto distance = static_cast<double>(std::abs(percentile - handBusy));
        scores.push_back(tempoTerm(*phrases[i], tempo) +
                         (distance + loudnessTerm(*phrases[i], loudness)));
    }
    return best(phrases, scores);
}

const GroovePhrase& GroovePicker::phrase(std::int64_t group, std::int64_t index, bool random,
                                         bool useHand) const {
    const auto& L = useHand && handRanked ? *handRanked : ranked;
    // Callers build a picker only for a style with phrases; an empty list plays nothing.
    static const GroovePhrase none;
    if (L.empty()) return none;
    const auto count = static_cast<std::int64_t>(L.size());
    if (!random) return *L[static_cast<std::size_t>(floorMod(index, count))];
    auto g = group;
    // Each draw is keyed by the group's number, so this finds the group whose phrase is carried
    // over without replaying earlier bars. If group 3 keeps and group 2 does not, both pick with g
    // = 2 and get the same phrase.
    while (g >= 1 && unitRandom(s.seed, {8, 31, g}) < 0.5)
        --g;
    const double u = unitRandom(s.seed, {8, 32, g});
    const auto i = std::min(
        count - 1,
        static_cast<std::int64_t>(u * static_cast<double>(std::min<std::int64_t>(count, 3))));
    return *L[static_cast<std::size_t>(i)];
}

std::vector<GroovePicker::BarHit> GroovePicker::barHits(std::int64_t a, bool kickAndSnare) const {
    const auto leadPiece = piece(s.lead);
    const auto ks = s.choice(DrummerPiece::kickSnare);
    const auto hp = s.choice(leadPiece);
    std::int64_t index = ks.patternIndex().value_or(0);
    bool random = !ks.patternIndex().has_value();
    // The hand normally follows the kick and snare's pattern index; it draws by seed instead when
    // its piece is off, or automatic with a busyness of its own.
    if (!kickAndSnare && (hp.isOff() || (hp.isAuto() && s.busyness(leadPiece)))) {
        index = 0;
        random = true;
    }
    const auto& p = phrase(a / 4, index, random, !kickAndSnare);
    std::vector<BarHit> out;
    if (p.bars.empty()) return out;
    const auto count = static_cast<std::int64_t>(p.bars.size());
    // Bar 6 is bar 2 of group 1; a two-bar phrase then plays its bar 0.
    const auto& bar = p.bars[static_cast<std::size_t>(floorMod(a - 4 * (a / 4), count))];
    const bool handChosen = !kickAndSnare && s.handPatternChosen();
    for (const auto& hit : bar) {
        if (isKickSnareVoice(hit.voice) != kickAndSnare) continue;
        if (handChosen && isTimeVoice(hit.voice)) continue;
        if (hit.step < 0 || hit.step >= static_cast<std::int64_t>(playedBy_.size())) continue;
        // One hit may give several entries or none, and they come in the recorded order, not
        // sorted by step.
        for (auto j : playedBy_[static_cast<std::size_t>(hit.step)])
            out.push_back({j, hit});
    }
    return out;
}

std::vector<GroovePicker::BarHit> GroovePicker::timedBarHits(std::int64_t a,
                                                             bool kickAndSnare) const {
    const auto perBar = grid.perBar;
    // Below generator 3 the hand stays in normal time while kick and snare still change.
    if ((!kickAndSnare && s.generator < 3) || s.time == DrummerTime::auto_ ||
        s.time == DrummerTime::normal)
        return barHits(a, kickAndSnare);
    std::vector<BarHit> out;
    if (s.time == DrummerTime::half) {
        // Two region bars spread one groove bar; each region bar reads at most two.
        std::int64_t cachedBar = -1;
        std::vector<BarHit> cached;
        for (std::int64_t d = 0; d < perBar; d += 2) {
            // With 16 steps, step 4 of bar 1 reads (16 + 4) / 2 = 10, so step 10 of groove bar 0;
            // bar 1 thus plays that bar's second half.
            const auto f = (a * perBar + d) / 2;
            if (f / perBar != cachedBar) {
                cachedBar = f / perBar;
                cached = barHits(cachedBar, kickAndSnare);
            }
            for (const auto& h : cached)
                if (h.step == f % perBar) out.push_back({d, h.hit});
        }
        return out;
    }
    const auto H = barHits(a, kickAndSnare);
    std::vector<std::vector<const GrooveHit*>> byStep(static_cast<std::size_t>(perBar));
    for (const auto& h : H)
        byStep[static_cast<std::size_t>(h.step)].push_back(&h.hit);
    // At 111 BPM or more, or without a tempo, the hand skips odd steps on a four-step beat, which
    // halves the steps it can play on.
    const bool evenOnly =
        !kickAndSnare && grid.perBeat == 4 && !(s.tempo && *s.tempo < MeterBPM(111));
    // Doubling reads the bar twice: with 16 steps, steps 3 and 11 both play groove step 6, and odd
    // groove steps are not reached when perBar is even.
    for (std::int64_t i = 0; i < perBar; i += evenOnly ? 2 : 1)
        for (const auto* hit : byStep[static_cast<std::size_t>((2 * i) % perBar)])
            out.push_back({i, *hit});
    return out;
}

DrumVoice handVoice(DrumVoice voice, const DrummerSettings& s) {
    using V = DrumVoice;
    if (!isTimeVoice(voice)) return voice;
    switch (s.lead) {
        case HandLead::hiHat:
            switch (s.hiHat) {
                case HiHatPosition::auto_:
                case HiHatPosition::halfOpen:
                case HiHatPosition::open:
                    return voice == V::openHat ? V::openHat : V::closedHat;
                case HiHatPosition::closed:
                case HiHatPosition::halfClosed:
                    return V::closedHat;
                case HiHatPosition::wideOpen:
                    return V::openHat;
            }
            return V::closedHat;
        case HandLead::toms:
            return V::floorTom;
        case HandLead::cymbals:
            if (auto chosen = cymbalVoice(s.cymbalSound)) return *chosen;
            if (s.crashAsRide()) return V::crash;
            return voice == V::closedHat || voice == V::openHat ? V::ride : voice;
    }
    return voice;
}

}  // namespace cadrillo::Drummer
