/*
 * Writes drum fills into planned slots and scatters ghost snares around them. shapedFill turns the
 * settings and a stretch of one bar into a FillWrite, which holds both what to clear and what to
 * add; applyFills carries out one or many of these, and fillSlots does both steps for a single
 * fill. ghostSlots treats the slots it receives as taken, so kicks and snares have to be in place
 * before it runs. Random draws are keyed by seed and position, so skipping one hit does not shift
 * the draws for others.
 */
#include "core/drums/DrummerFills.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace cadrillo::Drummer {

// Non-kick voices in the stretch always go. With a kickBeat of 4 and a stretch from 8 to 16, a
// kick on 12 stays and one on 10 goes. The test for a positive kickBeat also prevents a modulo by
// zero.
bool FillWrite::clears(const Slot& slot) const {
    if (slot.bar != bar || slot.step < from || slot.step >= end) return false;
    if (slot.voice != DrumVoice::kick) return true;
    if (keepsKicks) return false;
    return !(kickBeat > 0 && slot.step % kickBeat == 0);
}

// Gives the result of writing the fills in sequence without rewriting the slots for each one.
// Surviving slots keep their order and come before the fill hits.
std::vector<Slot> applyFills(std::vector<Slot> slots, std::span<const FillWrite> fills) {
    if (fills.empty()) return slots;
    std::unordered_map<std::int64_t, std::vector<std::size_t>> byBar;
    for (std::size_t i = 0; i < fills.size(); ++i)
        byBar[fills[i].bar].push_back(i);
    // Cleared by a fill written at or after `first`.
    auto cleared = [&](const Slot& slot, std::size_t first) {
        auto it = byBar.find(slot.bar);
        if (it == byBar.end()) return false;
        return std::any_of(it->second.begin(), it->second.end(),
                           [&](std::size_t i) { return i >= first && fills[i].clears(slot); });
    };
    std::vector<Slot> out;
    out.reserve(slots.size());
    for (auto& slot : slots)
        if (!cleared(slot, 0)) out.push_back(std::move(slot));
    for (std::size_t i = 0; i < fills.size(); ++i)
        for (const auto& hit : fills[i].hits)
            if (!cleared(hit, i + 1)) out.push_back(hit);
    return out;
}

// The keys equal the length of the shapes in their row. A higher level picks a later entry, so the
// order within a row matters. The views point to string literals and stay valid.
const FillShapeTable& fillShapes(bool triplets) {
    static const FillShapeTable sixteenths{
        {4, {"s-s-", "s-ss", "ssss", "sstt", "ssff", "stmf"}},
        {8, {"s-s-s-s-", "s-s-t-f-", "s-sst-tf", "sssstttt", "ssssttff", "sstfsstf", "ssttmmff"}},
        {16,
         {"s-s-s-s-t-t-f-f-", "s---s-s-t-t-f-f-", "s-sss-sst-ttf-ff", "sssssssstttttttt",
          "ssssttttmmmmffff", "ssttssttmmffmmff"}},
    };
    static const FillShapeTable triplet{
        {3, {"s-s", "s-t", "sss", "stf"}},
        {6, {"s-ss-s", "s-st-f", "s-ss-f", "ssstff", "sstmff"}},
        {12, {"s--s-ss-st-f", "s-ss-st-tf-f", "s-ss-ss-st-f", "sssssstttfff", "ssstttmmmfff"}},
    };
    return triplets ? triplet : sixteenths;
}

// For example, "s-s-t-f-" has two toms among four hits and gives 0.5. A shape of rests alone gives
// 0 instead of dividing by zero.
double tomShare(std::string_view shape) {
    const auto toms = std::count_if(shape.begin(), shape.end(),
                                    [](char c) { return c == 't' || c == 'm' || c == 'f'; });
    const auto hits = std::count_if(shape.begin(), shape.end(), [](char c) { return c != '-'; });
    return static_cast<double>(toms) / static_cast<double>(std::max<std::int64_t>(hits, 1));
}

FillWrite shapedFill(const DrummerSettings& s, std::int64_t perBeat, std::int64_t perBar,
                     bool compound, std::int64_t bar, std::int64_t from, std::int64_t to,
                     bool toBarEnd) {
    const auto end = toBarEnd ? perBar : std::min(perBar, to);
    const auto L = end - from;
    FillWrite write;
    write.bar = bar;
    write.from = from;
    write.end = end;
    // An empty or reversed stretch yields a fill that clears nothing and adds nothing.
    if (L <= 0) return write;

    const auto& table = fillShapes(perBeat == 3);
    // Takes the shortest row that covers the stretch, or the longest row if none does: 5 steps use
    // the row for 8, and 20 steps the row for 16.
    auto row = table.lower_bound(L);
    if (row == table.end()) row = std::prev(table.end());
    // A copy, because the sort below must not reorder the shared table.
    std::vector<std::string_view> shapes = row->second;

    const auto tomsBusy = s.busyness(DrummerPiece::toms);
    double level = static_cast<double>(s.fillComplexity);
    // When toms have their own busyness and do not lead, it replaces fill complexity, and sorting
    // by tom share makes a higher value mean more toms.
    if (s.lead != HandLead::toms && tomsBusy) {
        level = static_cast<double>(*tomsBusy);
        std::stable_sort(shapes.begin(), shapes.end(), [](std::string_view a, std::string_view b) {
            return tomShare(a) < tomShare(b);
        });
    }
    const auto count = static_cast<std::int64_t>(shapes.size());
    const double r = unitRandom(s.seed, {7, 78, bar});
    // The level sets the centre and the draw moves it. At level 50 with six shapes and r at 0.75,
    // 2.5 + 1 rounds to index 4. The clamp keeps the index in the row.
    const auto i = std::clamp<std::int64_t>(
        std::llround(level / 100 * static_cast<double>(count - 1) + (r - 0.5) * 4), 0, count - 1);
    const auto shape = shapes[static_cast<std::size_t>(i)];
    // Too long a shape loses its start, so the fill still ends as written: "s-s-t-f-" over 5 steps
    // becomes "-t-f-".
    const auto text = static_cast<std::int64_t>(shape.size()) > L
                          ? shape.substr(shape.size() - static_cast<std::size_t>(L))
                          : shape;
    // Too short a shape is pushed to the end. The padded steps before it are still cleared, so
    // they fall silent except for kept kicks.
    const auto pad = L - static_cast<std::int64_t>(text.size());

    const bool kickSnareOff = s.choice(DrummerPiece::kickSnare).isOff();
    write.keepsKicks = s.follow && !kickSnareOff && !s.manual;
    write.kickBeat = compound ? 6 : perBeat;
    const bool noSnare = kickSnareOff || (s.manual && s.manual->snareMuted);
    const bool fewToms = tomsBusy && *tomsBusy < 25;

    for (std::size_t k = 0; k < text.size(); ++k) {
        DrumVoice voice;
        switch (text[k]) {
            case 's':
                voice = DrumVoice::snare;
                break;
            case 't':
                voice = fewToms ? DrumVoice::snare : DrumVoice::highTom;
                break;
            case 'm':
                voice = fewToms ? DrumVoice::snare : DrumVoice::midTom;
                break;
            case 'f':
                voice = fewToms ? DrumVoice::snare : DrumVoice::floorTom;
                break;
            default:
                continue;
        }
        // Tested after the swap from toms to snare, so swapped hits are dropped too. The fill may
        // then add nothing yet still clear its stretch.
        if (voice == DrumVoice::snare && noSnare) continue;
        const auto kk = static_cast<std::int64_t>(k);
        const auto w = from + pad + kk;
        const double u = unitRandom(s.seed, {7, bar, kk + 200});
        // Beats are strongest, odd steps weakest. Over steps 8 to 16 at four a beat, the last step
        // has 70 plus the full rise of 18, so 88; a draw of 0.7 makes it 90.
        const double base = w % perBeat == 0 ? 98 : (w % 2 != 0 ? 70 : 82);
        const double rise =
            static_cast<double>(kk) * 18 / static_cast<double>(std::max<std::int64_t>(L - 1, 1));
        const double fillLevel = std::min((u - 0.5) * 10 + rise + base, 127.0);
        write.hits.push_back(Slot::make(voice, bar, w, Slot::Role::fill(fillLevel)));
    }
    return write;
}

std::vector<Slot> fillSlots(std::vector<Slot> slots, const DrummerSettings& s, std::int64_t perBeat,
                            std::int64_t perBar, bool compound, std::int64_t bar, std::int64_t from,
                            std::int64_t to, bool toBarEnd) {
    // The span refers to this local, which outlives the call.
    const auto write = shapedFill(s, perBeat, perBar, compound, bar, from, to, toBarEnd);
    return applyFills(std::move(slots), std::span(&write, 1));
}

std::vector<Slot> ghostSlots(std::vector<Slot> slots, const DrummerSettings& s,
                             std::int64_t perBeat, std::int64_t perBar, std::int64_t bars,
                             const std::map<std::int64_t, std::int64_t>& fillStarts) {
    if (s.ghostNotes < 1 || (s.manual && s.manual->snareMuted)) return slots;
    // Sixteenth ghosts blur above 160 bpm.
    if (s.generator >= 3 && perBeat == 4 && s.tempo && *s.tempo >= MeterBPM(161)) return slots;
    std::unordered_set<std::int64_t> occupied;
    const bool everything = s.style == DrummerStyle::mathRock;
    for (const auto& slot : slots)
        if (everything || isKickSnareVoice(slot.voice)) occupied.insert(slot.positionKey());
    // Even at a setting of 100 a free step's threshold is just 0.35; 60 gives 0.21.
    const double chance = static_cast<double>(s.ghostNotes) / 100 * 0.35;
    for (std::int64_t i = 0; i < bars; ++i) {
        const auto fill = fillStarts.find(i);
        for (std::int64_t j = 0; j < perBar; ++j) {
            if (fill != fillStarts.end() && j >= fill->second) break;
            // Allows odd steps at four a beat, otherwise the last step of each group of three.
            if (perBeat == 4 ? j % 2 == 0 : j % 3 != 2) continue;
            // This key has to match the one positionKey builds, or ghosts would land on taken
            // steps.
            if (occupied.contains(i * 10000 + j)) continue;
            if (chance > unitRandom(s.seed, {2, i, j}))
                slots.push_back(Slot::make(DrumVoice::snare, i, j, Slot::Role::ghost()));
        }
    }
    return slots;
}

}  // namespace cadrillo::Drummer
