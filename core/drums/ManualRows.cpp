// The manual rows as the Drummer plays them, and the rows read back from what the Drummer
// itself plays.

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/drums/Drummer.h"
#include "core/drums/DrummerPlan.h"
#include "core/drums/ManualPattern.h"

namespace cadrillo {

using Drummer::Slot;

// Works in two stages: the row becomes an ascending list of hit positions on the sixteenth grid
// over one pattern cycle, then each region bar copies the stretch of that cycle it falls on.
std::vector<Slot> ManualPattern::rowSlots(const std::vector<bool>& row, DrumVoice voice,
                                          std::optional<DrummerPiece> piece,
                                          const ManualPattern& pattern, const DrummerSettings& s,
                                          std::int64_t perBeat, std::int64_t perBar, std::int64_t R,
                                          std::int64_t beats, std::int64_t unit) {
    std::vector<Slot> out;
    if (R < 1) return out;
    const auto e = stepsPerBar(beats, unit);
    const auto B = std::max<std::int64_t>(pattern.bars, 1);
    // The row's own steps per bar, which differ from e when the row was made in another meter.
    // Entries left over by the division are not read, and an empty row counts as one off step per
    // bar.
    const auto m = std::max<std::int64_t>(static_cast<std::int64_t>(row.size()) / B, 1);
    const bool kickSnare = piece == DrummerPiece::kickSnare;

    std::vector<std::int64_t> positions;
    for (std::int64_t k = 0; k < B; ++k) {
        std::string line(static_cast<std::size_t>(m), '-');
        for (std::int64_t i = 0; i < m; ++i)
            if (const auto at = static_cast<std::size_t>(k * m + i); at < row.size() && row[at])
                line[static_cast<std::size_t>(i)] = 'x';
        if (m != e) {
            // Only 16-step bars go through lineTokens; other lengths are cut or padded at the end,
            // so 12 steps in a 14-step meter gain two off steps.
            if (m == 16)
                line = Drummer::lineTokens(line, 4, e);
            else
                line.resize(static_cast<std::size_t>(e), '-');
        }
        if (kickSnare && s.time == DrummerTime::double_) {
            const auto L = line.size();
            std::string twice(L, '-');
            // Double time reads the line at twice the speed and wraps around: in 16 steps, a hit
            // on step 4 sounds on steps 2 and 10. Hits on odd steps drop out when the length is
            // even.
            for (std::size_t j = 0; j < L; ++j)
                twice[j] = line[(2 * j) % L];
            line = std::move(twice);
        }
        for (std::size_t j = 0; j < line.size(); ++j)
            if (line[j] == 'x') positions.push_back(k * e + static_cast<std::int64_t>(j));
    }
    auto C = B * e;
    // Half time stretches the whole cycle: with 16 steps per bar, a hit on step 12 moves to 24, in
    // the next bar. Doubling keeps the positions ascending, as the search below requires.
    if (kickSnare && s.time == DrummerTime::half) {
        for (auto& J : positions)
            J *= 2;
        C *= 2;
    }

    // The positions ascend, so each bar reads only its own stretch of them.
    std::unordered_set<std::int64_t> made;
    for (std::int64_t r = 0; r < R; ++r) {
        // Where this region bar starts in the cycle. For two pattern bars of 16 steps, region bar
        // 3 gives 48 % 32 = 16, the second pattern bar.
        const auto H = (r * e) % C;
        made.clear();
        for (auto it = std::lower_bound(positions.begin(), positions.end(), H);
             it != positions.end() && *it < H + e; ++it) {
            auto K = *it - H;
            // Squeezes the four sixteenths of a beat into three steps: 0, 1, 2, 3 become 0, 1, 2,
            // 2. Steps 6 and 7 of a bar thus both land on step 5.
            if (perBeat == 3)
                K = (K / 4) * 3 +
                    std::min<std::int64_t>(std::llround(static_cast<double>(K % 4) * 3 * 0.25), 2);
            // Drops hits past the region's bar and keeps one of those that fell on the same step.
            if (K < perBar && made.insert(K).second)
                out.push_back(Slot::make(voice, r, K, Slot::Role::main(), piece));
        }
    }
    return out;
}

std::vector<Slot> ManualPattern::otherSlots(std::vector<Slot> slots, const DrummerSettings& s,
                                            std::int64_t perBeat, std::int64_t perBar,
                                            std::int64_t R, std::int64_t beats, std::int64_t unit) {
    if (!s.manual || s.manual->others.empty()) return slots;
    const auto& pattern = *s.manual;
    std::unordered_set<DrumVoice> replaced, silenced;
    for (const auto& [piece, row] : pattern.others)
        for (auto v : voices(piece)) {
            // All voices of a piece with a row give way, muted or not; a mute on a piece without a
            // row has no effect here.
            replaced.insert(v);
            if (pattern.othersMuted.contains(piece)) silenced.insert(v);
        }
    std::erase_if(slots, [&](const Slot& slot) {
        if (!replaced.contains(slot.voice)) return false;
        // A ride row also removes main hits on the ride bell, while fills there stay unless ride
        // is muted.
        return slot.role.kind() != Slot::Role::Kind::fill || silenced.contains(slot.voice);
    });
    // Has to follow the erasing: the new slots have the main role on replaced voices and would be
    // removed with the rest.
    for (auto piece : ManualPieces::all) {
        auto it = pattern.others.find(piece);
        if (it == pattern.others.end() || pattern.othersMuted.contains(piece)) continue;
        // Passing no piece keeps these rows out of half and double time, which rowSlots applies to
        // kick and snare only.
        auto row = rowSlots(it->second, voice(piece), std::nullopt, pattern, s, perBeat, perBar, R,
                            beats, unit);
        // Rows are appended one piece after another, so the result is not in time order.
        slots.insert(slots.end(), row.begin(), row.end());
    }
    return slots;
}

namespace {

// A step of the region's grid on the manual sixteenth grid.
std::int64_t sixteenth(const Slot& slot, std::int64_t perBeat) {
    // With three steps per beat, steps 0, 1, 2 become sixteenths 0, 1, 3; with four they stay as
    // they are.
    return std::llround(static_cast<double>(slot.step) / static_cast<double>(perBeat) * 4);
}

}  // namespace

ManualPattern ManualPattern::fromDrummer(const DrummerSettings& settings, std::int64_t beats,
                                         std::int64_t unit) {
    DrummerSettings copy = settings;
    // Hand-placed rows are taken out before planning so that they are not read back as the
    // Drummer's own playing.
    copy.manual.reset();
    copy.fillAmount = 0;
    const auto [grid, slots] = Drummer::plan(copy, 1, beats, unit, false);
    const auto n = stepsPerBar(beats, unit);
    ManualPattern out;
    out.kick.assign(static_cast<std::size_t>(n), false);
    out.snare.assign(static_cast<std::size_t>(n), false);
    for (const auto& slot : slots) {
        const auto kind = slot.role.kind();
        // A row of on and off steps can hold neither loudness nor a shift in time, so ghosts,
        // fills and hits with an offset leave no step.
        if (slot.piece != DrummerPiece::kickSnare || slot.offset != QuarterNotes(0) ||
            (kind != Slot::Role::Kind::main && kind != Slot::Role::Kind::accent))
            continue;
        const auto at = sixteenth(slot, grid.perBeat);
        if (at < 0 || at >= n) continue;
        // The side stick shares the snare row, as the pattern has no other place for it.
        if (slot.voice == DrumVoice::kick)
            out.kick[static_cast<std::size_t>(at)] = true;
        else if (slot.voice == DrumVoice::snare || slot.voice == DrumVoice::sideStick)
            out.snare[static_cast<std::size_t>(at)] = true;
    }
    return out;
}

std::vector<bool> ManualPattern::drummerRow(ManualPiece piece, std::int64_t bars,
                                            const DrummerSettings& settings, std::int64_t beats,
                                            std::int64_t unit) {
    DrummerSettings copy = settings;
    // Only this piece's row goes; the rest of the manual pattern still applies to the plan.
    if (copy.manual) copy.manual->others.erase(piece);
    copy.fillAmount = 0;
    const auto s = stepsPerBar(beats, unit);
    const auto n = std::max<std::int64_t>(bars, 0);
    const auto [grid, slots] = Drummer::plan(copy, n, beats, unit, false);
    std::vector<bool> row(static_cast<std::size_t>(n * s), false);
    const auto own = voices(piece);
    for (const auto& slot : slots) {
        // Any voice of the piece sets the step, so a ride bell hit shows in the ride row. Every
        // role but ghost counts, more than fromDrummer accepts.
        if (std::find(own.begin(), own.end(), slot.voice) == own.end() ||
            slot.offset != QuarterNotes(0) || slot.role.kind() == Slot::Role::Kind::ghost)
            continue;
        const auto index = slot.bar * s + sixteenth(slot, grid.perBeat);
        if (index >= 0 && index < n * s) row[static_cast<std::size_t>(index)] = true;
    }
    return row;
}

}  // namespace cadrillo
