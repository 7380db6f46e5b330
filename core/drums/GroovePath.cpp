/*
 * Builds a region's slots as one growing list: manual rows first, then each bar's kick, snare and
 * hand hits from a GroovePicker, then pedal hats, the hand's book lines, percussion and the
 * followed bass. Recorded hits pass one gate that drops pieces switched off and thins quiet
 * snares. uniqueSlots runs last and keeps the first slot at a place, so the order of appending
 * decides which part wins a clash. pedalHats must follow the groove loop, because it looks for
 * pedal hits already in the list.
 */
#include "core/drums/GroovePath.h"

#include <bit>
#include <unordered_set>

#include "core/drums/BarPlace.h"
#include "core/drums/GroovePicker.h"
#include "core/drums/LeadHand.h"
#include "core/drums/ManualPattern.h"

namespace cadrillo::Drummer {

namespace {

bool isOff(const DrummerSettings& s, DrummerPiece piece) {
    return s.choice(piece).isOff();
}

// Voice, bar, step and the offset's bits: equal exactly when the offsets' texts are.
struct SlotPlace {
    DrumVoice voice;
    std::int64_t bar, step;
    // Bits rather than a double, so 0.0 and -0.0 count as different places and the hash agrees
    // with the equality.
    std::uint64_t offset;
    friend bool operator==(const SlotPlace&, const SlotPlace&) = default;
};

struct SlotPlaceHash {
    std::size_t operator()(const SlotPlace& p) const noexcept {
        std::uint64_t h = static_cast<std::uint64_t>(p.bar) * 0x9e3779b97f4a7c15ULL;
        h ^= static_cast<std::uint64_t>(p.step) + 0x632be59bd9b4e019ULL + (h << 6) + (h >> 2);
        h ^= static_cast<std::uint64_t>(p.voice) + 0x85ebca6bULL + (h << 6) + (h >> 2);
        h ^= p.offset + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h);
    }
};

}  // namespace

DrummerPiece groovePiece(DrumVoice voice, const DrummerSettings& s) {
    using V = DrumVoice;
    switch (voice) {
        case V::kick:
        case V::snare:
        case V::sideStick:
            return DrummerPiece::kickSnare;
        case V::closedHat:
        case V::openHat:
        case V::ride:
        case V::rideBell:
        case V::rideCrash:
            return piece(s.lead);
        case V::lowTom:
        case V::highTom:
        case V::midTom:
        case V::floorTom:
            return DrummerPiece::toms;
        case V::pedalHat:
            return DrummerPiece::hiHat;
        default:
            return DrummerPiece::cymbals;
    }
}

std::vector<Slot> grooveHits(const DrummerSettings& s, std::int64_t perBeat, std::int64_t perBar,
                             bool compound, std::int64_t R, std::int64_t beats, std::int64_t unit,
                             double quartersPerBar) {
    const GroovePicker picker(s, Grid{perBeat, perBar, quartersPerBar, compound});
    std::vector<Slot> out;
    // Muting both rows leaves the region without groove kick and snare: a manual pattern, even a
    // silent one, shuts out the recorded ones below.
    if (s.manual) {
        if (!s.manual->kickMuted) {
            auto kick =
                ManualPattern::rowSlots(s.manual->kick, DrumVoice::kick, DrummerPiece::kickSnare,
                                        *s.manual, s, perBeat, perBar, R, beats, unit);
            out.insert(out.end(), kick.begin(), kick.end());
        }
        if (!s.manual->snareMuted) {
            auto snare =
                ManualPattern::rowSlots(s.manual->snare, DrumVoice::snare, DrummerPiece::kickSnare,
                                        *s.manual, s, perBeat, perBar, R, beats, unit);
            out.insert(out.end(), snare.begin(), snare.end());
        }
    }

    const auto leadPiece = piece(s.lead);
    const bool handChosen = s.handPatternChosen();
    const auto g = s.ghostNotes;
    auto add = [&](std::int64_t r, std::int64_t step, const GrooveHit& hit, DrumVoice voice,
                   DrummerPiece piece) {
        if (isOff(s, piece)) return;
        double velocity = static_cast<double>(hit.velocity);
        auto role = Slot::Role::main();
        // With a ghost amount of 0 these hits are dropped, at 25 one stays when its draw is below
        // 0.5, and at 50 they stay as recorded. Above 50 they grow louder: at 100 a velocity of 40
        // becomes 40 * 1.5 = 60, cut to 49 so that it stays within the ghost limit.
        if (voice == DrumVoice::snare && velocity <= 49) {
            if (g < 1) return;
            if (g < 50 && !(unitRandom(s.seed, {2, r, step}) < static_cast<double>(g) / 50)) return;
            if (g > 50)
                velocity = std::min(49.0, velocity * (1 + static_cast<double>(g - 50) / 100));
            role = Slot::Role::ghost();
        }
        Slot slot = Slot::make(voice, r, step, role, piece);
        slot.velocity = velocity;
        // An offset of 0.5 steps at four steps a beat gives 0.125. It goes into recorded, which
        // uniqueSlots does not compare: two hits of one voice on one step collapse even when their
        // timing differs.
        slot.recorded = QuarterNotes(hit.offset * (1.0 / static_cast<double>(perBeat)));
        out.push_back(slot);
    };

    const bool kickSnare = !s.manual && !isOff(s, DrummerPiece::kickSnare);
    std::unordered_set<std::int64_t> timeSteps;
    for (std::int64_t r = 0; r < R; ++r) {
        if (kickSnare)
            for (const auto& [step, hit] : picker.timedBarHits(r, true))
                add(r, step, hit, handVoice(hit.voice, s), groovePiece(hit.voice, s));
        const auto hand = picker.timedBarHits(r, false);
        timeSteps.clear();
        // Collected before the hits are placed, because a crash may come earlier in the list than
        // the hat or ride hit on its step.
        for (const auto& h : hand)
            if (isTimeVoice(h.hit.voice)) timeSteps.insert(h.step);
        for (const auto& [step, hit] : hand) {
            if (isCrashVoice(hit.voice)) {
                // A crash in the hand's part keeps time, unless the hat or ride already does.
                if (handChosen || timeSteps.contains(step)) continue;
                const auto time =
                    s.lead == HandLead::cymbals ? DrumVoice::ride : DrumVoice::closedHat;
                add(r, step, hit, handVoice(time, s), leadPiece);
            } else {
                // The piece comes from the recorded voice, the sound from the settings: a hat hit
                // played as a crash still belongs to the lead piece, not to the cymbals.
                add(r, step, hit, handVoice(hit.voice, s), groovePiece(hit.voice, s));
            }
        }
    }

    out = pedalHats(std::move(out), s, perBeat, perBar, R);
    const auto places = BarPlace::places(R);
    // barHits has already left out the time-keeping hits in this case, so the book's lines take
    // their place instead of doubling them.
    if (handChosen) {
        auto hand = handLines(s, perBeat, perBar, compound, places, quartersPerBar);
        out.insert(out.end(), hand.begin(), hand.end());
    }
    auto percussion = percussionSlots(s, perBeat, perBar, compound, places, quartersPerBar);
    out.insert(out.end(), percussion.begin(), percussion.end());

    // The groove's kicks go before the followed part comes in, or they would stay beside it.
    // Snares are not erased, so a groove snare wins over a later one at the same place.
    if (s.follow && !isOff(s, DrummerPiece::kickSnare) && !s.manual) {
        std::erase_if(out, [](const Slot& slot) {
            return slot.voice == DrumVoice::kick && slot.piece == DrummerPiece::kickSnare;
        });
        followSlots(s.follow->kick, DrumVoice::kick, perBeat, perBar, *s.follow, R, out);
        followSlots(s.follow->snare, DrumVoice::snare, perBeat, perBar, *s.follow, R, out);
    }
    return uniqueSlots(std::move(out));
}

std::vector<Slot> pedalHats(std::vector<Slot> slots, const DrummerSettings& s, std::int64_t perBeat,
                            std::int64_t perBar, std::int64_t bars) {
    const bool brushed = s.style == DrummerStyle::jazz || s.style == DrummerStyle::brushes;
    if (!brushed || s.lead != HandLead::cymbals || isOff(s, DrummerPiece::hiHat)) return slots;
    std::unordered_set<std::int64_t> pedalled;
    for (const auto& slot : slots)
        if (slot.voice == DrumVoice::pedalHat) pedalled.insert(slot.bar);
    for (std::int64_t i = 0; i < bars; ++i) {
        if (pedalled.contains(i)) continue;
        for (auto step : {perBeat, 3 * perBeat}) {
            // In a 12-step bar at four steps a beat, step 4 is added and step 12 is skipped, as it
            // would fall in the next bar.
            if (step >= perBar) continue;
            Slot slot =
                Slot::make(DrumVoice::pedalHat, i, step, Slot::Role::main(), DrummerPiece::hiHat);
            slot.velocity = 72;
            slots.push_back(slot);
        }
    }
    return slots;
}

std::vector<Slot> uniqueSlots(std::vector<Slot> slots) {
    std::unordered_set<SlotPlace, SlotPlaceHash> seen;
    seen.reserve(slots.size());
    std::vector<Slot> kept;
    kept.reserve(slots.size());
    // Piece, role and velocity take no part in the comparison, so a later slot is lost even if it
    // is louder. The kept slots stay in their incoming order.
    for (auto& slot : slots)
        if (seen.insert({slot.voice, slot.bar, slot.step,
                         std::bit_cast<std::uint64_t>(slot.offset.value())})
                .second)
            kept.push_back(std::move(slot));
    return kept;
}

}  // namespace cadrillo::Drummer
