/*
 * Decides on a step grid which bars get fills and crashes and which hits they hold. fillStarts
 * takes its bars from fillBars and turns the fill complexity into a start step; hand-placed fills
 * are cut into per-bar pieces instead. A start step goes to a tom or groove writer, whose
 * FillWrite applyFills then works into the slots. crashes needs the fill bars and the slots, since
 * it looks for kicks and backbeats already there. Random choices are drawn from the settings' seed
 * and the bar number.
 */
#include "core/drums/FillsAndCrashes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "core/drums/GrooveLibrary.h"
#include "core/drums/GroovePicker.h"

namespace cadrillo::Drummer {

namespace {

using V = DrumVoice;
// Larger than any step, so a write with this end runs to the bar line whatever the meter.
constexpr auto endOfBar = std::numeric_limits<std::int64_t>::max();

// Snare and tom hits from velocity 50 up carry a fill; kicks, cymbals, side stick and softer ghost
// notes don't count when fills are compared.
bool isStrong(const GrooveHit& hit) {
    const bool drum = hit.voice == V::snare || hit.voice == V::lowTom || hit.voice == V::highTom ||
                      hit.voice == V::midTom || hit.voice == V::floorTom;
    return drum && hit.velocity >= 50;
}

std::int64_t strongCount(const std::vector<GrooveHit>& hits) {
    return std::count_if(hits.begin(), hits.end(), isStrong);
}

// Toms among the strong hits: three toms and one snare give 0.75. The divisor is at least 1, so a
// fill without strong hits gives 0 instead of dividing by zero.
double tomShare(const std::vector<GrooveHit>& hits) {
    const auto strong = strongCount(hits);
    const auto toms = std::count_if(hits.begin(), hits.end(), [](const GrooveHit& h) {
        return isStrong(h) && h.voice != V::snare;
    });
    return static_cast<double>(toms) / static_cast<double>(strong < 2 ? 1 : strong);
}

bool hasKick(const DrummerSettings& s) {
    return !(s.manual && s.manual->kickMuted);
}

}  // namespace

// The amount works in tiers that add up: from 1 the last bar, from 25 the end of each phrase, from
// 50 every fourth bar, from 75 every second. From 90 on each bar also gets a random draw whose
// threshold climbs from 0.4 to 0.8; at 95 it is 5 / 10 * 0.4 + 0.4 = 0.6. Range ends are
// exclusive, and the last one is taken as the bar count.
std::set<std::int64_t> fillBars(std::span<const BarPlace::Range> ranges, std::int64_t amount,
                                std::uint32_t seed) {
    std::set<std::int64_t> out;
    if (amount < 1 || ranges.empty()) return out;
    const auto n = ranges.back().end;
    if (n < 1) return out;
    out.insert(n - 1);
    if (amount >= 25)
        for (const auto& r : ranges)
            out.insert(r.end - 1);
    for (std::int64_t k = 0; k < n; ++k) {
        if ((amount >= 50 && k % 4 == 3) || (amount >= 75 && k % 2 == 1)) out.insert(k);
        if (amount >= 90 &&
            unitRandom(seed, {7, k}) < static_cast<double>(amount - 90) / 10 * 0.4 + 0.4)
            out.insert(k);
    }
    return out;
}

// Fills last one beat, or two from complexity 67; the region's last bar gets two from 34 and is
// filled whole from 67. With 16 steps per bar, 4 per beat and complexity 50, the last bar starts
// its fill at step 8 and the others at 12. A compound beat is 6 steps.
std::map<std::int64_t, std::int64_t> fillStarts(const DrummerSettings& s, std::int64_t perBeat,
                                                std::int64_t perBar, bool compound,
                                                std::int64_t R) {
    const auto ranges = BarPlace::phrases(R);
    const auto beat = compound ? 6 : perBeat;
    const auto c = s.fillComplexity;
    std::map<std::int64_t, std::int64_t> out;
    for (auto bar : fillBars(ranges, s.fillAmount, s.seed)) {
        std::int64_t beats = c >= 67 ? 2 : 1;
        bool whole = false;
        if (bar == R - 1) {
            beats = c < 34 ? 1 : 2;
            whole = c >= 67;
        }
        // Capped at the bar, so a short meter can't give a negative start step.
        const auto length = whole ? perBar : std::min(perBar, beats * beat);
        out[bar] = perBar - length;
    }
    return out;
}

// Walks each span bar by bar. With 4 steps per quarter and 16 per bar, a span from quarter 3 to 5
// covers steps 12 to 20 and becomes bar 0 steps 12 to 16, then bar 1 steps 0 to 4, marked last.
std::vector<FillPiece> placedFillPieces(const DrummerSettings& s, std::int64_t perBeat,
                                        std::int64_t perBar, std::int64_t R) {
    std::vector<FillPiece> out;
    if (perBar < 1 || R < 1) return out;
    const auto T = perBar * R;
    const double step = 1.0 / static_cast<double>(perBeat);
    // Rounded inside the region's reach, so no quarter-note value can overflow a step.
    auto toStep = [&](QuarterNotes q) {
        const double x = std::clamp(q.value() / step, -1.0, static_cast<double>(T) + 1);
        return static_cast<std::int64_t>(std::round(x));
    };
    for (const auto& span : s.placedFills) {
        // NaN would pass through the clamp and has no defined conversion to an integer.
        if (!std::isfinite(span.start.value()) || !std::isfinite(span.end.value())) continue;
        const auto lo = std::min(std::max<std::int64_t>(toStep(span.start), 0), T);
        // The end is never below the start, so a reversed span or one outside the region yields no
        // piece.
        const auto hi = std::min(std::max(toStep(span.end), lo), T);
        for (auto g = lo; g < hi;) {
            const auto bar = g / perBar;
            const auto E = (bar + 1) * perBar;
            const auto to = std::min(E, hi);
            out.push_back({bar, g - bar * perBar, to - bar * perBar, E >= hi});
            g = to;
        }
    }
    return out;
}

// Lays out the hit positions first, then gives each a voice and a level by its place in the run,
// so the run spreads over the toms however long it is.
FillWrite tomFillWrite(const DrummerSettings& s, std::int64_t perBeat, std::int64_t perBar,
                       bool compound, std::int64_t b, std::int64_t start) {
    const auto c = s.fillComplexity;
    const auto beat = compound ? 6 : perBeat;
    FillWrite write;
    write.bar = b;
    write.from = start;
    write.end = endOfBar;
    write.kickBeat = beat;

    struct Position {
        std::int64_t step;
        // In quarter notes after the step, not in steps.
        double offset;
    };
    std::vector<Position> positions;
    // On a sixteenth grid a simple fill plays only every second step, in eighths.
    const std::int64_t stride = perBeat == 4 && c < 34 ? 2 : 1;
    for (auto step = start; step < perBar; step += stride)
        positions.push_back({step, 0});
    if (c >= 67 && perBeat == 4 && !compound) {
        // The last beat as a sextuplet.
        const auto L = perBeat * ((perBar - 1) / perBeat);
        // Skipped when the fill starts inside the last beat or the bar ends in a partial one: 14
        // steps put L at 12, and 12 + 4 runs past the bar.
        if (L >= start && L + perBeat <= perBar) {
            std::erase_if(positions, [&](const Position& p) { return p.step >= L; });
            for (double offset : {0.0, 1.0 / 6, 1.0 / 3, 1.0 / 2, 2.0 / 3, 5.0 / 6})
                positions.push_back({L, offset});
        }
    }

    static constexpr V run[] = {V::snare, V::highTom, V::midTom, V::floorTom};
    const auto tomsBusy = s.busyness(DrummerPiece::toms);
    const bool snareOnly = tomsBusy && *tomsBusy < 25;
    const auto m = static_cast<std::int64_t>(positions.size());
    // Levels climb evenly from 80 to 115; the divisor stays 1 for a single hit, which would
    // otherwise divide by zero.
    const double d = m >= 3 ? static_cast<double>(m - 1) : 1.0;
    for (std::int64_t l = 0; l < m; ++l) {
        const auto& p = positions[static_cast<std::size_t>(l)];
        // Each voice takes a quarter of the run: 8 hits give two each of snare, high, mid and
        // floor tom.
        const auto voice =
            snareOnly ? V::snare
                      : run[std::min<std::int64_t>(3, (l * 4) / std::max<std::int64_t>(m, 1))];
        Slot hit =
            Slot::make(voice, b, p.step, Slot::Role::fill(80 + static_cast<double>(l) * 35 / d));
        hit.offset = QuarterNotes(p.offset);
        write.hits.push_back(hit);
        // A soft snare just ahead of each beat. All six sextuplet hits share step L, so the offset
        // test keeps the flam to the first of them.
        if (c >= 67 && p.offset == 0 && p.step % beat == 0) {
            Slot flam = Slot::make(V::snare, b, p.step, Slot::Role::fill(45));
            flam.offset = QuarterNotes(-0.05);
            write.hits.push_back(flam);
        }
    }
    return write;
}

std::vector<Slot> tomFill(std::vector<Slot> slots, const DrummerSettings& s, std::int64_t perBeat,
                          std::int64_t perBar, bool compound, std::int64_t bar,
                          std::int64_t start) {
    const auto write = tomFillWrite(s, perBeat, perBar, compound, bar, start);
    return applyFills(std::move(slots), std::span(&write, 1));
}

// Narrows the style's recorded fills in stages: cut to the wanted steps, drop the weak ones,
// choose a window by tom share, then pick one by complexity. Its hits are filtered by the kick and
// snare settings before they become slots.
FillWrite grooveFillWrite(const DrummerSettings& s, std::int64_t perBeat, std::int64_t perBar,
                          bool compound, std::int64_t b, std::int64_t start) {
    // Aligns the end of the recorded four-beat bar with the end of this one. At 4 steps per beat
    // and 12 per bar it is 4, so recorded step 15 lands on 11; in a 20-step bar it is -4 and step
    // 0 lands on 4.
    const auto o = 4 * perBeat - perBar;
    std::vector<std::vector<GrooveHit>> candidates;
    for (const auto& fill : GrooveLibrary::fills(s.style)) {
        std::vector<GrooveHit> hits;
        for (const auto& hit : fill)
            if (start <= hit.step - o && hit.step - o < perBar) hits.push_back(hit);
        candidates.push_back(std::move(hits));
    }
    const bool anyTwo = std::any_of(candidates.begin(), candidates.end(),
                                    [](const auto& c) { return strongCount(c) >= 2; });
    // Candidates without a strong hit always go; those with just one stay only if no candidate has
    // two.
    std::erase_if(candidates, [&](const auto& c) { return strongCount(c) < (anyTwo ? 2 : 1); });

    const auto tomsBusy = s.busyness(DrummerPiece::toms);
    // Keeps half of the list, sorted by tom share, sliding from few toms to many as busyness
    // rises. With 8 fills and busyness 50, h is 4 and F is 2, leaving entries 2 to 5.
    if (tomsBusy && s.lead != HandLead::toms && candidates.size() >= 4) {
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const auto& a, const auto& b) { return tomShare(a) < tomShare(b); });
        const auto count = static_cast<std::int64_t>(candidates.size());
        const auto h = count / 2;
        // Clamped so that settings not yet clamped still pick inside the list.
        const auto F = std::clamp<std::int64_t>(
            std::llround(static_cast<double>(*tomsBusy) / 100 * static_cast<double>(count - h)), 0,
            count - h);
        candidates = {candidates.begin() + F, candidates.begin() + F + h};
    }
    if (candidates.empty()) return tomFillWrite(s, perBeat, perBar, compound, b, start);

    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return strongCount(a) < strongCount(b); });
    const auto count = static_cast<std::int64_t>(candidates.size());
    const double u = unitRandom(s.seed, {7, 77, b});
    // Complexity sets the place in the list sorted by strong hits, and the random draw shifts it
    // by up to an eighth of the count. With 9 fills, complexity 50 and u = 0.9 it is 4 + 0.9,
    // rounded to 5. The clamp covers both ends.
    const auto i = std::clamp<std::int64_t>(
        std::llround(static_cast<double>(s.fillComplexity) / 100 * static_cast<double>(count - 1) +
                     (u - 0.5) * 0.25 * static_cast<double>(count)),
        0, count - 1);

    const bool kickSnareOff = s.choice(DrummerPiece::kickSnare).isOff();
    // When following, the recorded kicks are skipped below and keepsKicks is set on the write; a
    // manual pattern or a switched-off kick and snare rules this out.
    const bool follows = s.follow && !kickSnareOff && !s.manual;
    FillWrite write;
    write.bar = b;
    write.from = start;
    write.end = endOfBar;
    write.keepsKicks = follows;
    std::unordered_set<V> leftOut;
    if (kickSnareOff) {
        leftOut = {V::kick, V::snare, V::sideStick};
    } else if (s.manual) {
        if (s.manual->kickMuted) leftOut.insert(V::kick);
        if (s.manual->snareMuted) leftOut.insert({V::snare, V::sideStick});
    }
    for (const auto& hit : candidates[static_cast<std::size_t>(i)]) {
        if (follows && hit.voice == V::kick) continue;
        const auto voice = handVoice(hit.voice, s);
        // Tested after handVoice, so a mute applies to the voice that would really sound.
        if (leftOut.contains(voice)) continue;
        Slot slot =
            Slot::make(voice, b, hit.step - o, Slot::Role::fill(static_cast<double>(hit.velocity)));
        slot.velocity = static_cast<double>(hit.velocity);
        // The recorded shift is a fraction of a step, the slot wants quarters: 0.25 at 4 steps per
        // beat becomes 0.0625.
        slot.recorded = QuarterNotes(hit.offset * (1.0 / static_cast<double>(perBeat)));
        write.hits.push_back(slot);
    }
    return write;
}

std::vector<Slot> grooveFill(std::vector<Slot> slots, const DrummerSettings& s,
                             std::int64_t perBeat, std::int64_t perBar, bool compound,
                             std::int64_t bar, std::int64_t start) {
    const auto write = grooveFillWrite(s, perBeat, perBar, compound, bar, start);
    return applyFills(std::move(slots), std::span(&write, 1));
}

// Collects the crash bars in C first, then places one crash in each. From generator 3 on, a crash
// that doesn't follow a fill moves to the bar's first backbeat when there is one; the rest fall on
// the downbeat and bring a kick if it is missing.
std::vector<Slot> crashes(const std::set<std::int64_t>& B, const DrummerSettings& s,
                          std::int64_t perBar, std::int64_t R, bool p, std::span<const Slot> S,
                          bool restrict) {
    const auto g = s.generator;
    std::set<std::int64_t> C;
    for (auto b : B)
        if (b + 1 < R && !(g >= 3 && restrict && (b + 1) % 4 != 0)) C.insert(b + 1);
    if (p) C.insert(0);
    // Busyness from 85 adds every second bar, from 60 every fourth; below 20 it removes even the
    // crashes after fills. It has no say while the cymbals lead.
    if (const auto k = s.busyness(DrummerPiece::cymbals); k && s.lead != HandLead::cymbals) {
        if (*k >= 85 && R > 2)
            for (std::int64_t r = 2; r < R; r += 2)
                C.insert(r);
        else if (*k >= 60 && *k < 85 && R > 4)
            for (std::int64_t r = 4; r < R; r += 4)
                C.insert(r);
        else if (*k < 20)
            C.clear();
    }
    std::unordered_set<std::int64_t> afterFill;
    for (auto b : B)
        afterFill.insert(b + 1);
    if (p) afterFill.insert(0);

    // Looked up once per crash bar: the first backbeat of each bar's first half, and the
    // bars that already have a kick on their downbeat.
    const auto limit = perBar / 2;
    std::unordered_map<std::int64_t, std::int64_t> backbeat;
    std::unordered_set<std::int64_t> downbeatKick;
    if (g >= 3)
        for (const auto& slot : S)
            if (auto kind = slot.role.kind();
                slot.step < limit && isKickSnareVoice(slot.voice) &&
                (kind == Slot::Role::Kind::main || kind == Slot::Role::Kind::accent ||
                 kind == Slot::Role::Kind::extra)) {
                // Slots may come in any order, so the earliest step is kept.
                auto [it, made] = backbeat.try_emplace(slot.bar, slot.step);
                if (!made) it->second = std::min(it->second, slot.step);
            }
    for (const auto& slot : S)
        if (slot.voice == V::kick && slot.step == 0) downbeatKick.insert(slot.bar);

    const auto crashVoice =
        s.lead == HandLead::cymbals && s.cymbalSound == CymbalSound::crash2 ? V::crash2 : V::crash;
    auto crash = [&](std::int64_t r, std::int64_t step) {
        return Slot::make(crashVoice, r, step, Slot::Role::accent(), DrummerPiece::cymbals);
    };
    std::vector<Slot> out;
    for (auto r : C) {
        if (g >= 3 && !afterFill.contains(r)) {
            if (auto t = backbeat.find(r); t != backbeat.end()) {
                out.push_back(crash(r, t->second));
                // The crash sits on an existing kick or snare hit, so no kick is added.
                continue;
            }
        }
        out.push_back(crash(r, 0));
        // A kick is left out when it is muted, when the kick and snare are off from generator 3
        // on, or when the downbeat has one already, which would double it.
        const bool noKick = !hasKick(s) || (g >= 3 && s.choice(DrummerPiece::kickSnare).isOff()) ||
                            downbeatKick.contains(r);
        if (!noKick)
            out.push_back(Slot::make(V::kick, r, 0, Slot::Role::main(), DrummerPiece::kickSnare));
    }
    return out;
}

// Applies the same test as the backbeat lookup in crashes, but scans all slots for a single bar;
// the two have to agree on what counts as a backbeat.
std::optional<std::int64_t> firstBackbeatStep(std::span<const Slot> slots, std::int64_t bar,
                                              std::int64_t limit) {
    std::optional<std::int64_t> out;
    for (const auto& slot : slots) {
        const auto kind = slot.role.kind();
        if (slot.bar == bar && slot.step < limit && isKickSnareVoice(slot.voice) &&
            (kind == Slot::Role::Kind::main || kind == Slot::Role::Kind::accent ||
             kind == Slot::Role::Kind::extra) &&
            (!out || slot.step < *out))
            out = slot.step;
    }
    return out;
}

}  // namespace cadrillo::Drummer
