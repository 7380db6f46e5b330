/*
 * Plays bars as runs of short groups: a kick opens each group, a snare closes every second one and
 * the lead hand fills the steps between. The settings decide in mathRockUsesGroups whether groups
 * apply at all, and leadVoice gives mathRockGroups the sound for the filling steps. Separately,
 * mathRockMerge thins a list of slots to one per position by ranking their voices. No state is
 * kept between calls.
 */
#include "core/drums/MathRock.h"

#include <bit>
#include <unordered_map>

#include "core/drums/DrummerBook.h"

namespace cadrillo::Drummer {

namespace {

using V = DrumVoice;

// Lower wins a shared position; percussion and the pedal never take one over.
int importance(V voice) {
    switch (voice) {
        case V::kick:
            return 0;
        case V::snare:
        case V::sideStick:
            return 1;
        case V::lowTom:
        case V::highTom:
        case V::floorTom:
        case V::midTom:
            return 2;
        case V::crash:
        case V::china:
        case V::splash:
        case V::crash2:
            return 3;
        case V::closedHat:
        case V::openHat:
        case V::ride:
        case V::rideBell:
        case V::rideCrash:
            return 4;
        default:
            return 5;
    }
}

// Bar, step and the offset's bits, -0 taken as 0.
struct Place {
    std::int64_t bar, step;
    std::uint64_t offset;
    friend bool operator==(const Place&, const Place&) = default;
};

struct PlaceHash {
    std::size_t operator()(const Place& p) const noexcept {
        // Different places may share a hash, such as bar 0 step 10000 and bar 1 step 0; equality
        // compares all three fields, so that costs only time.
        return std::hash<std::int64_t>{}(p.bar * 10000 + p.step) ^
               (std::hash<std::uint64_t>{}(p.offset) << 1);
    }
};

int newcomerImportance(V voice) {
    const int kept = importance(voice);
    return kept == 5 ? 6 : kept;
}

}  // namespace

bool mathRockUsesGroups(const DrummerSettings& s) {
    const auto choice = s.choice(DrummerPiece::kickSnare);
    if (auto i = choice.patternIndex()) {
        // Below generator 3, options 0 and 1 keep their book line and higher ones use groups; from
        // 3 on only the last option does.
        if (s.generator < 3) return *i > 1;
        return *i >= static_cast<std::int64_t>(DrummerBook::mathRockKickSnareOptions().size()) - 1;
    }
    if (choice.isOff()) return false;
    // Reached by a choice that is neither a numbered option nor off.
    return s.generator < 3;
}

std::optional<DrumVoice> leadVoice(const DrummerSettings& s) {
    const auto lead = piece(s.lead);
    // Without an option the hand is silent, and mathRockGroups leaves the steps between kick and
    // snare empty.
    if (!patternIndex(lead, s)) return std::nullopt;
    switch (s.lead) {
        case HandLead::hiHat:
            return s.hiHat == HiHatPosition::wideOpen ? V::openHat : V::closedHat;
        case HandLead::toms:
            return V::floorTom;
        case HandLead::cymbals:
            break;
    }
    // A chosen cymbal sound wins; crashAsRide matters only when cymbalVoice gives none.
    if (auto chosen = cymbalVoice(s.cymbalSound)) return chosen;
    return s.crashAsRide() ? V::crash : V::ride;
}

std::vector<Slot> mathRockGroups(const DrummerSettings& s, std::int64_t perBar, std::int64_t bars) {
    const auto lead = leadVoice(s);
    const auto leadPiece = piece(s.lead);
    std::vector<Slot> out;
    std::vector<std::int64_t> sizes;
    for (std::int64_t p = 0; p < bars; ++p) {
        sizes.clear();
        for (auto d = perBar; d > 0;) {
            std::int64_t e;
            // The draw is keyed by seed, bar and group number, so how one bar is cut does not
            // depend on the bars before it. Taking at most 3 from more than 4 leaves at least 2.
            if (d > 4)
                e = unitRandom(s.seed, {6, p, static_cast<std::int64_t>(sizes.size())}) < 0.5 ? 2
                                                                                              : 3;
            else
                e = d == 4 ? 2 : d;
            // With 4 left it takes 2, since 3 would strand a single step; a one-step group arises
            // only when perBar is 1. Seven steps may be cut as 2, 3, 2.
            sizes.push_back(e);
            if (e >= d) break;
            d -= e;
        }
        std::int64_t t = 0;
        for (std::size_t j = 0; j < sizes.size(); ++j) {
            const auto m = sizes[j];
            out.push_back(Slot::make(V::kick, p, t,
                                     j == 0 ? Slot::Role::accent() : Slot::Role::main(),
                                     DrummerPiece::kickSnare));
            for (auto step = t + 1; step < t + m; ++step) {
                // For groups 2, 3, 2 the kicks fall on 0, 2 and 5, the snare on 4 and the lead on
                // 1, 3 and 6.
                if (j % 2 == 1 && step == t + m - 1)
                    out.push_back(
                        Slot::make(V::snare, p, step, Slot::Role::main(), DrummerPiece::kickSnare));
                else if (lead)
                    out.push_back(Slot::make(*lead, p, step, Slot::Role::main(), leadPiece));
            }
            t += m;
        }
    }
    return out;
}

std::vector<Slot> mathRockMerge(const std::vector<Slot>& slots) {
    std::unordered_map<Place, std::size_t, PlaceHash> kept;
    std::vector<Slot> out;
    for (const auto& slot : slots) {
        // 0 and -0 are one position.
        const double offset = slot.offset.value() == 0 ? 0.0 : slot.offset.value();
        // Stores the index the slot will have in out, so it must run before the push.
        auto [it, made] = kept.try_emplace(
            Place{slot.bar, slot.step, std::bit_cast<std::uint64_t>(offset)}, out.size());
        if (made)
            out.push_back(slot);
        else if (newcomerImportance(slot.voice) < importance(out[it->second].voice))
            out[it->second] = slot;
    }
    return out;
}

}  // namespace cadrillo::Drummer
