/*
 * Builds the lead hand's part from a pattern in the drummer's book and adapts its voices to the
 * lead piece. handLines takes the line slots and finishes cymbals and toms itself; a hi-hat part
 * goes on to hatOpenings, which opens or closes hits by hat position, the pattern's open line and
 * each bar's place in its stretch. Voices are changed in place, and a slot is added just where a
 * stretch's closing opening finds no hat.
 */
#include "core/drums/LeadHand.h"

#include <unordered_map>

#include "core/drums/DrummerBook.h"

namespace cadrillo::Drummer {

namespace {

using V = DrumVoice;

void replaceVoice(std::vector<Slot>& slots, V from, V to) {
    for (auto& slot : slots)
        if (slot.voice == from) slot.voice = to;
}

V leadCymbal(const DrummerSettings& s, const Slot& slot) {
    if (auto chosen = cymbalVoice(s.cymbalSound)) return *chosen;
    if (s.crashAsRide()) return V::crash;
    // Accents split at loudness 70: rideCrash from there up, plain ride below.
    if (slot.role.kind() == Slot::Role::Kind::accent)
        return s.loudness >= 70 ? V::rideCrash : V::ride;
    return V::ride;
}

bool isHat(V voice) {
    return voice == V::closedHat || voice == V::openHat;
}

}  // namespace

std::vector<Slot> handLines(const DrummerSettings& s, std::int64_t perBeat, std::int64_t perBar,
                            bool compound, std::span<const BarPlace> places,
                            double quartersPerBar) {
    const auto leadPiece = piece(s.lead);
    const auto i = patternIndex(leadPiece, s);
    if (!i) return {};
    const auto& option =
        DrummerBook::options(leadPiece, s.style, s.generator)[static_cast<std::size_t>(*i)];
    auto slots = BarPlace::lineSlots(option.lines, leadPiece, s, perBeat, perBar, compound, places,
                                     quartersPerBar);
    switch (s.lead) {
        case HandLead::cymbals:
            for (auto& slot : slots)
                slot.voice = leadCymbal(s, slot);
            return slots;
        case HandLead::toms:
            replaceVoice(slots, V::openHat, V::floorTom);
            return slots;
        case HandLead::hiHat:
            break;
    }
    return hatOpenings(std::move(slots), option.openLine, option.openEvery, s, perBeat, perBar,
                       compound, quartersPerBar, places);
}

std::vector<Slot> hatOpenings(std::vector<Slot> slots, std::string_view openLine,
                              std::int64_t openEvery, const DrummerSettings& s,
                              std::int64_t perBeat, std::int64_t perBar, bool /*compound*/,
                              double /*quartersPerBar*/, std::span<const BarPlace> places) {
    // Modes 1 and 2 take openings from the open line, 3 adds one in a stretch's last bar, and 4
    // also applies the open line in every bar. Modes 1 and 2 differ in hits already written open:
    // half-closed shuts them first, auto keeps them.
    int mode = 0;
    switch (s.hiHat) {
        case HiHatPosition::closed:
            replaceVoice(slots, V::openHat, V::closedHat);
            return slots;
        case HiHatPosition::wideOpen:
            replaceVoice(slots, V::closedHat, V::openHat);
            return slots;
        case HiHatPosition::halfClosed:
            replaceVoice(slots, V::openHat, V::closedHat);
            mode = 1;
            break;
        case HiHatPosition::auto_:
            mode = s.loudness >= 70 ? 3 : 2;
            break;
        case HiHatPosition::halfOpen:
            mode = 3;
            break;
        case HiHatPosition::open:
            mode = 4;
            break;
    }

    std::vector<std::int64_t> openSteps;
    if (!openLine.empty()) {
        const auto tokens = lineTokens(openLine, perBeat, perBar);
        for (std::size_t m = 0; m < tokens.size(); ++m)
            if (tokens[m] != '-') openSteps.push_back(static_cast<std::int64_t>(m));
    }
    const auto every = mode == 4 ? 1 : openEvery;

    // The first hi-hat slot at each position; opening one keeps it a hi-hat slot.
    std::unordered_map<std::int64_t, std::size_t> firstHat;
    // Indices, not pointers, because push_back below may move the slots; try_emplace keeps the
    // first hat where two share a position.
    for (std::size_t k = 0; k < slots.size(); ++k)
        if (isHat(slots[k].voice)) firstHat.try_emplace(slots[k].positionKey(), k);
    auto hatAt = [&](std::int64_t bar, std::int64_t step) -> Slot* {
        // Has to be the same number positionKey() gives, and steps have to stay below 10000 or two
        // bars would share a key.
        auto it = firstHat.find(bar * 10000 + step);
        return it == firstHat.end() ? nullptr : &slots[it->second];
    };

    for (std::size_t c = 0; c < places.size(); ++c) {
        const auto bar = static_cast<std::int64_t>(c);
        const auto n = places[c].index, L = places[c].length;
        // With openEvery at 4, the bars with index 3, 7 and so on open; 0 or less turns the open
        // line off.
        if (every > 0 && (n + 1) % every == 0)
            for (auto m : openSteps)
                if (auto* hat = hatAt(bar, m)) hat->voice = V::openHat;
        if ((mode == 3 || mode == 4) && n > 0 && L > 1 && n + 1 == L) {
            // At four steps a beat this is the last eighth, step 14 of 16; on other grids it is
            // the bar's last step, such as 7 of 8.
            const auto q = perBeat == 4 ? perBar - 2 : perBar - 1;
            // A bar too short for a last eighth has no place to open on.
            if (q < 0) continue;
            if (auto* hat = hatAt(bar, q))
                hat->voice = V::openHat;
            else
                slots.push_back(
                    Slot::make(V::openHat, bar, q, Slot::Role::main(), DrummerPiece::hiHat));
        }
    }
    return slots;
}

}  // namespace cadrillo::Drummer
