/*
 * Splits a region into phrases and turns book lines into drum slots, bar by bar. The phrase ranges
 * become one place per bar, and those places steer which optional hits and pickups sound. Lines
 * are fitted and retimed once, then read step by step for each bar; pickups need the slots already
 * planned, so they come after. Each random choice passes the seed and a position to its draw.
 */
#include "core/drums/BarPlace.h"

#include <unordered_set>

namespace cadrillo {

namespace {

using Drummer::Slot;

// A fitted line with the time feel applied: half time stretches the bar's first half over
// the bar, double time plays the bar twice as fast, twice.
std::string timed(const std::string& line, DrummerTime time) {
    const auto n = line.size();
    std::string out(n, '-');
    if (time == DrummerTime::half) {
        // Only even steps are filled, and the line's second half is never read. In 16 steps, hits
        // on 0 and 4 move to 0 and 8.
        for (std::size_t j = 0; j < n; j += 2)
            out[j] = line[j / 2];
        return out;
    }
    if (time == DrummerTime::double_) {
        // In 16 steps a hit on 4 lands on 2 and again on 10, while hits on odd steps are lost
        // because 2 * j modulo an even length stays even.
        for (std::size_t j = 0; j < n; ++j)
            out[j] = line[(2 * j) % n];
        return out;
    }
    return line;
}

// Steps beyond the line read as rests, so a line shorter than the bar needs no padding.
char at(const std::string& line, std::int64_t j) {
    return j >= 0 && static_cast<std::size_t>(j) < line.size() ? line[static_cast<std::size_t>(j)]
                                                               : '-';
}

// Whether an optional hit plays, by the bar's place in its phrase.
struct ExtraChance {
    const DrummerSettings& s;
    std::int64_t perBeat, perBar;
    DrummerPiece piece;
    DrumVoice voice;

    bool keeps(const BarPlace& place, std::int64_t bar, std::int64_t j) const {
        const bool lastBeat = j >= perBar - perBeat;
        const bool phraseEnd = place.index > 0 && place.index == place.length - 1;
        if (s.generator >= 3) {
            // No draw from generator 3 on: a busyness of 30 to 59 plays optional hits just in the
            // last beat of a phrase's last bar, 60 or more plays them in every bar.
            const auto busy = s.busyness(piece).value_or(s.complexity);
            return lastBeat && phraseEnd ? busy >= 30 : busy >= 60;
        }
        const auto pieceNumber = static_cast<std::int64_t>(piece);
        const auto voiceNumber = static_cast<std::int64_t>(voice);
        const double y = static_cast<double>(s.complexity) / 100;
        // Keyed by phrase, not bar, so a step gets one answer for the whole phrase and its bars
        // resemble each other; the draw below is keyed by bar and varies that answer.
        const bool active =
            Drummer::unitRandom(s.seed, {1, pieceNumber, voiceNumber, place.phrase, j}) < y;
        const double w = Drummer::unitRandom(s.seed, {8, pieceNumber, voiceNumber, bar, j});
        if (place.index == 0) return active;
        if (phraseEnd) {
            if (lastBeat) return active || w < 0.6 * y;
            return active ? w >= 0.2 : w < 0.2 * y;
        }
        // In a phrase of 8 or 9 bars the fourth bar varies a little more than its neighbours. In a
        // four-bar phrase it is the last bar, handled above.
        if (place.index == 3 && place.length >= 8) {
            if (lastBeat) return active;
            return active ? w >= 0.15 : w < 0.15 * y;
        }
        if (lastBeat) return active;
        return active ? w >= 0.12 : w < 0.08 * y;
    }
};

}  // namespace

// Takes eights first, then at most one 4 and one 2: 15 bars give 8, 4 and 3, the odd bar having
// joined the 2. Only a one-bar region yields a phrase of one.
std::vector<BarPlace::Range> BarPlace::phrases(std::int64_t bars) {
    // At least one bar, so the result is never empty; places relies on there being a last range.
    std::int64_t r = std::max<std::int64_t>(bars, 1);
    std::vector<std::int64_t> lengths;
    for (; r >= 8; r -= 8)
        lengths.push_back(8);
    if (r >= 4) {
        lengths.push_back(4);
        r -= 4;
    }
    if (r >= 2) {
        lengths.push_back(2);
        r -= 2;
    }
    if (r == 1) {
        if (lengths.empty())
            lengths.push_back(1);
        else
            ++lengths.back();
    }
    std::vector<Range> ranges;
    std::int64_t start = 0;
    for (auto length : lengths) {
        ranges.push_back({start, start + length});
        start += length;
    }
    return ranges;
}

std::vector<BarPlace> BarPlace::places(std::int64_t bars) {
    std::vector<BarPlace> out;
    const auto ranges = phrases(bars);
    out.reserve(static_cast<std::size_t>(ranges.back().end));
    for (std::size_t p = 0; p < ranges.size(); ++p)
        for (auto bar = ranges[p].start; bar < ranges[p].end; ++bar)
            out.push_back({static_cast<std::int64_t>(p), bar - ranges[p].start,
                           ranges[p].end - ranges[p].start});
    return out;
}

std::vector<Slot> BarPlace::lineSlots(std::span<const DrumLine> lines, DrummerPiece piece,
                                      const DrummerSettings& s, std::int64_t perBeat,
                                      std::int64_t perBar, bool /*compound*/,
                                      std::span<const BarPlace> places, double /*quartersPerBar*/) {
    // Qualified because the parameter named piece hides the function.
    const bool leadPiece = s.generator >= 3 && piece == cadrillo::piece(s.lead);
    const bool timedPiece = piece == DrummerPiece::kickSnare || leadPiece;
    // Above 110 bpm double time would play the lead hand's sixteenths too fast.
    const bool thinned = timedPiece && leadPiece && s.time == DrummerTime::double_ &&
                         perBeat == 4 && (!s.tempo || *s.tempo > MeterBPM(110));

    // The fitting does not depend on the bar, so each line is fitted once.
    struct Fitted {
        DrumVoice voice;
        std::string main, extra;
    };
    std::vector<Fitted> fitted;
    for (const auto& line : lines) {
        Fitted f{line.voice, Drummer::lineTokens(line.main, perBeat, perBar),
                 Drummer::lineTokens(line.extra, perBeat, perBar)};
        if (timedPiece) {
            // Retiming comes before thinning: in double time source step 2 lands on step 1 and is
            // cleared, while 4 lands on 2 and stays. Thinned first, the doubled line would keep
            // its sixteenths.
            f.main = timed(f.main, s.time);
            f.extra = timed(f.extra, s.time);
            if (thinned)
                for (auto* text : {&f.main, &f.extra})
                    for (std::size_t j = 1; j < text->size(); j += 2)
                        (*text)[j] = '-';
        }
        fitted.push_back(std::move(f));
    }

    std::vector<Slot> out;
    for (std::size_t c = 0; c < places.size(); ++c) {
        const auto bar = static_cast<std::int64_t>(c);
        for (const auto& line : fitted) {
            const ExtraChance chance{s, perBeat, perBar, piece, line.voice};
            for (std::int64_t j = 0; j < perBar; ++j) {
                switch (at(line.main, j)) {
                    case 'X':
                        out.push_back(Slot::make(line.voice, bar, j, Slot::Role::accent(), piece));
                        break;
                    case 'x':
                        out.push_back(Slot::make(line.voice, bar, j, Slot::Role::main(), piece));
                        break;
                    case 'o':
                        out.push_back(
                            Slot::make(DrumVoice::openHat, bar, j, Slot::Role::main(), piece));
                        break;
                    default:
                        // The main line wins: an optional hit is considered only where it has no
                        // hit, so one line gives at most one slot per step.
                        if (at(line.extra, j) == 'x' && chance.keeps(places[c], bar, j))
                            out.push_back(
                                Slot::make(line.voice, bar, j, Slot::Role::extra(), piece));
                }
            }
        }
    }
    return out;
}

std::vector<Slot> BarPlace::pickups(std::span<const Slot> slots, const DrummerSettings& s,
                                    std::int64_t perBeat, std::int64_t perBar,
                                    std::span<const BarPlace> places) {
    std::vector<Slot> out;
    if (s.complexity < 30) return out;
    using V = DrumVoice;
    std::vector<std::pair<V, std::int64_t>> candidates;
    if (perBeat == 3) {
        candidates = {{V::kick, perBar - 1},
                      {V::snare, perBar - 1},
                      {V::kick, perBar - 2},
                      {V::snare, perBar - 2}};
    } else {
        // With 4 steps per beat and 16 per bar the order is kick 14, snare 15, kick 15, snare 13,
        // kick 13.
        const std::int64_t b = perBeat == 4 ? 2 : 1;
        candidates = {{V::kick, perBar - b},
                      {V::snare, perBar - 1},
                      {V::kick, perBar - 1},
                      {V::snare, perBar - 3},
                      {V::kick, perBar - 3}};
    }
    // Voice, bar and step of every planned slot, so each test is a lookup.
    auto key = [](V voice, std::int64_t bar, std::int64_t step) {
        // Distinct as long as steps stay below 10000 and voice numbers below 32; bar 1, step 4,
        // voice 2 gives 320130.
        return (bar * 10000 + step) * 32 + static_cast<std::int64_t>(voice);
    };
    std::unordered_set<std::int64_t> planned;
    for (const auto& slot : slots)
        planned.insert(key(slot.voice, slot.bar, slot.step));

    const auto count = static_cast<std::int64_t>(candidates.size());
    for (std::size_t c = 0; c < places.size(); ++c) {
        const auto& place = places[c];
        if (!(place.index > 0 && place.index == place.length - 1)) continue;
        const auto bar = static_cast<std::int64_t>(c);
        const double u = Drummer::unitRandom(s.seed, {9, bar});
        // Where the search begins, not the final choice: u of 0.5 with five candidates starts at
        // 2, then tries 3, 4, 0 and 1.
        const auto start = static_cast<std::int64_t>(u * static_cast<double>(count));
        for (std::int64_t k = 0; k < count; ++k) {
            const auto& [voice, step] = candidates[static_cast<std::size_t>((start + k) % count)];
            // Bars of fewer than three steps make some candidates negative. When none is free, the
            // phrase gets no pickup.
            if (step < 0 || planned.contains(key(voice, bar, step))) continue;
            out.push_back(
                Slot::make(voice, bar, step, Slot::Role::extra(), DrummerPiece::kickSnare));
            break;
        }
    }
    return out;
}

namespace Drummer {

std::vector<Slot> percussionSlots(const DrummerSettings& s, std::int64_t perBeat,
                                  std::int64_t perBar, bool compound,
                                  std::span<const BarPlace> places, double quartersPerBar) {
    auto option = DrummerBook::percussionOption(s.percussion, s.style);
    if (!option) {
        const auto k = patternIndex(DrummerPiece::percussion, s);
        if (!k) return {};
        // The index must count within this same list, as it is used directly.
        option = DrummerBook::options(DrummerPiece::percussion, s.style,
                                      3)[static_cast<std::size_t>(*k)];
    }
    return BarPlace::lineSlots(option->lines, DrummerPiece::percussion, s, perBeat, perBar,
                               compound, places, quartersPerBar);
}

}  // namespace Drummer

}  // namespace cadrillo
