/*
 * Gives planned drum slots their dynamics and small timing shifts. grooveFeel is the main path: it
 * copies velocity and timing from matching recorded hits, then passes the slots through
 * hatDynamics, timeFeel and jazzFeel in that order. The order matters, because hatDynamics
 * redistributes velocities that are already set, while the two later passes overwrite or cap them.
 * compoundKickSnare stands apart and plans kick and snare slots from scratch.
 */
#include "core/drums/DrummerFeel.h"

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>

#include "core/drums/GrooveLibrary.h"
#include "core/drums/GroovePath.h"
#include "core/drums/GroovePicker.h"

namespace cadrillo::Drummer {

namespace {

using V = DrumVoice;
using Kind = Slot::Role::Kind;

// Cymbals and hats form one group, so a planned ride can take its velocity from a recorded closed
// hat on the same step.
bool isHandSound(V voice) {
    return voice == V::closedHat || voice == V::openHat || voice == V::crash || voice == V::ride ||
           voice == V::rideBell || voice == V::rideCrash;
}

bool sameSound(V a, V b) {
    return (isHandSound(a) && isHandSound(b)) || (a == V::kick && b == V::kick) ||
           (a == V::snare && b == V::snare);
}

// Fill and ghost slots are left out, so the passes that test this do not touch their levels.
bool isPlayed(Kind kind) {
    return kind == Kind::main || kind == Kind::accent || kind == Kind::extra;
}

// How far the recorded timing of a groove may move a book hit, in quarter notes.
double timingLimit(DrummerStyle style) {
    switch (style) {
        case DrummerStyle::pop:
        case DrummerStyle::dance:
            return 0;
        case DrummerStyle::jazz:
        case DrummerStyle::brushes:
            return 0.06;
        default:
            return 0.03;
    }
}

}  // namespace

// Returns the slots untouched, without the later passes, when the style has no recorded phrases.
// Math rock borrows the rock grooves.
std::vector<Slot> grooveFeel(std::vector<Slot> slots, const DrummerSettings& s,
                             std::int64_t perBeat, std::int64_t perBar, bool compound,
                             double quartersPerBar) {
    // The picker gets a copy with the per-piece choices cleared, so these do not influence which
    // groove is picked; the later passes still see the real settings.
    DrummerSettings plain = s;
    if (plain.style == DrummerStyle::mathRock) plain.style = DrummerStyle::rock;
    plain.pieces.clear();
    plain.busy.clear();
    if (GrooveLibrary::phrases(plain.style).empty()) return slots;

    const GroovePicker picker(plain, Grid{perBeat, perBar, quartersPerBar, compound});
    std::unordered_map<std::int64_t, std::vector<GroovePicker::BarHit>> bars;
    // Fetches a bar's hits once and keeps them for the other slots of that bar. The hits from the
    // `true` call come first, and the search below stops at its first match, so they win when both
    // lists have a fitting hit.
    auto hitsOf = [&](std::int64_t bar) -> const std::vector<GroovePicker::BarHit>& {
        auto [it, made] = bars.try_emplace(bar);
        if (made) {
            it->second = picker.barHits(bar, true);
            const auto hand = picker.barHits(bar, false);
            it->second.insert(it->second.end(), hand.begin(), hand.end());
        }
        return it->second;
    };
    const double limit = timingLimit(s.style);
    for (auto& slot : slots) {
        // A slot that already has a velocity or an offset was set on purpose and keeps it.
        if (slot.velocity || slot.offset != QuarterNotes(0) || !isPlayed(slot.role.kind()))
            continue;
        if (!isHandSound(slot.voice) && slot.voice != V::kick && slot.voice != V::snare) continue;
        for (const auto& [step, hit] : hitsOf(slot.bar)) {
            // Recorded hits softer than 50 do not count as a match. A slot without a match stays
            // without a velocity, and hatDynamics then passes over it.
            if (step != slot.step || hit.velocity < 50 || !sameSound(slot.voice, hit.voice))
                continue;
            slot.velocity = static_cast<double>(hit.velocity);
            // The hit's offset is divided by the steps in a beat before clamping: 0.5 at four
            // steps a beat gives 0.125, which a limit of 0.03 cuts to 0.03.
            slot.recorded =
                QuarterNotes(std::clamp(hit.offset / static_cast<double>(perBeat), -limit, limit));
            break;
        }
    }
    slots = hatDynamics(std::move(slots), perBeat);
    slots = timeFeel(std::move(slots), s, perBeat);
    return jazzFeel(std::move(slots), s, perBeat, perBar);
}

// Reassigns the velocities a bar already has instead of inventing new ones. With an accent at 80,
// a beat at 100 and an off-beat at 90, the sorted values 100, 90, 80 give 106, 90 and 64.
std::vector<Slot> hatDynamics(std::vector<Slot> slots, std::int64_t perBeat) {
    std::map<std::int64_t, std::vector<std::size_t>> byBar;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const auto& slot = slots[i];
        if (isTimeVoice(slot.voice) && slot.velocity && slot.role.kind() != Kind::fill)
            byBar[slot.bar].push_back(i);
    }
    for (const auto& [bar, candidates] : byBar) {
        std::vector<double> values;
        for (auto i : candidates)
            values.push_back(*slots[i].velocity);
        std::sort(values.begin(), values.end(), std::greater<>());

        std::vector<std::size_t> accents, beats, offBeats;
        for (auto i : candidates) {
            if (slots[i].role.kind() == Kind::accent)
                accents.push_back(i);
            else if (slots[i].step % perBeat == 0)
                beats.push_back(i);
            else
                offBeats.push_back(i);
        }
        // Runs on across the three groups, so each value is handed out once. The groups together
        // hold exactly the candidates, which keeps the index within `values`.
        std::size_t taken = 0;
        for (auto [group, factor] : {std::pair{&accents, 1.06}, {&beats, 1.0}, {&offBeats, 0.8}}) {
            // Loudest first; of equal ones the later slot first.
            std::sort(group->begin(), group->end(), [&](std::size_t a, std::size_t b) {
                if (*slots[a].velocity != *slots[b].velocity)
                    return *slots[a].velocity > *slots[b].velocity;
                return a > b;
            });
            // The values were copied out beforehand, so overwriting velocities here cannot change
            // what is still to be dealt.
            for (auto i : *group)
                slots[i].velocity = std::min(factor * values[taken++], 127.0);
        }
    }
    return slots;
}

std::vector<Slot> timeFeel(std::vector<Slot> slots, const DrummerSettings& s,
                           std::int64_t perBeat) {
    if (s.time != DrummerTime::half && s.time != DrummerTime::double_) return slots;
    // Thinning needs sixteenth steps and a tempo of at least 111; an unset tempo counts as fast
    // enough.
    const bool thin =
        s.time == DrummerTime::double_ && perBeat == 4 && (!s.tempo || *s.tempo >= MeterBPM(111));
    bool open = false;
    if (thin) {
        // Removes kicks on odd steps, so at four steps a beat those on the eighths remain.
        std::erase_if(slots, [](const Slot& slot) {
            return slot.voice == V::kick && slot.piece == DrummerPiece::kickSnare &&
                   slot.step % 2 != 0;
        });
        open = s.lead == HandLead::hiHat && s.hiHat == HiHatPosition::auto_;
    }
    for (auto& slot : slots) {
        const auto kind = slot.role.kind();
        if (kind != Kind::main && kind != Kind::accent) continue;
        if (slot.voice == V::closedHat && open) {
            slot.voice = V::openHat;
            // Replaces whatever hatDynamics assigned, so this has to run after it.
            slot.velocity = slot.step % perBeat == 0 ? 96 : 84;
        } else if (slot.voice == V::snare && slot.piece == DrummerPiece::kickSnare) {
            // A floor, not a fixed level: an unset or softer backbeat becomes 104 and a louder one
            // stays.
            slot.velocity = std::max(slot.velocity.value_or(0), 104.0);
        }
    }
    return slots;
}

std::vector<Slot> jazzFeel(std::vector<Slot> slots, const DrummerSettings& s, std::int64_t perBeat,
                           std::int64_t perBar) {
    if (s.style != DrummerStyle::jazz && s.style != DrummerStyle::brushes) return slots;
    // Taken from the highest bar in use, so trailing bars without slots are not counted, and no
    // slots gives 0.
    std::int64_t bars = 0;
    for (const auto& slot : slots)
        bars = std::max(bars, slot.bar + 1);
    slots = pedalHats(std::move(slots), s, perBeat, perBar, bars);
    for (auto& slot : slots) {
        const auto kind = slot.role.kind();
        // Runs after timeFeel, so for jazz and brushes this ceiling of 72 wins over the half and
        // double time floor of 104.
        if (slot.voice == V::snare && isPlayed(kind))
            slot.velocity = std::min(slot.velocity.value_or(66), 72.0);
        else if (slot.voice == V::kick && kind == Kind::main)
            slot.velocity = std::min(slot.velocity.value_or(60), slot.step == 0 ? 70.0 : 52.0);
    }
    return slots;
}

std::vector<Slot> compoundKickSnare(const DrummerSettings& s, std::int64_t perBar,
                                    std::int64_t bars) {
    std::vector<Slot> out;
    const double chance = static_cast<double>(s.complexity) / 100;
    for (std::int64_t i = 0; i < bars; ++i)
        for (std::int64_t b = 0; b < perBar; b += 6) {
            // With 12 steps a bar the kick falls on 0 and the snare on 6. The count restarts in
            // each bar, so every bar opens with a kick.
            out.push_back(Slot::make((b / 6) % 2 == 0 ? V::kick : V::snare, i, b,
                                     Slot::Role::main(), DrummerPiece::kickSnare));
            // The extra kick comes two steps before the next dotted quarter, on 4 and 10 of 12. In
            // a 9-step bar the second would be step 10, outside the bar, so it is dropped.
            if (b + 4 < perBar && unitRandom(s.seed, {1, 99, i, b + 4}) < chance)
                out.push_back(
                    Slot::make(V::kick, i, b + 4, Slot::Role::extra(), DrummerPiece::kickSnare));
        }
    return out;
}

}  // namespace cadrillo::Drummer
