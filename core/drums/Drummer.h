#pragma once

// What every part of the Drummer's generation shares: the step grid of a region, the
// planned slot, the voice sets, the fitting of a book line onto a grid, the automatic
// choice of a book option, the followed bass on the grid and the keyed random number.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/drums/DrumVoice.h"
#include "core/drums/DrummerFollow.h"
#include "core/drums/DrummerKitGroup.h"
#include "core/drums/DrummerSettings.h"
#include "core/drums/DrummerStyle.h"
#include "core/model/TimeUnits.h"

namespace cadrillo::Drummer {

// The step grid of a region.
struct Grid {
    // Steps per quarter note: 4 (sixteenths) or 3 (eighth-note triplets).
    std::int64_t perBeat = 4;
    // At least 1.
    std::int64_t perBar = 16;
    // beats x 4 / unit.
    double quartersPerBar = 4;
    // Unit 8 with a multiple of 3 beats, at least 6.
    bool compound = false;

    friend bool operator==(const Grid&, const Grid&) = default;
};

// One planned hit.
struct Slot {
    // Why the hit is there; decides its default velocity.
    class Role {
      public:
        enum class Kind { fill, main, accent, extra, ghost };

        // A fill hit with its level (the velocity before loudness and dynamics).
        static constexpr Role fill(double level) { return {Kind::fill, level}; }
        static constexpr Role main() { return {Kind::main, 0}; }
        static constexpr Role accent() { return {Kind::accent, 0}; }
        // An optional hit a pattern line allows.
        static constexpr Role extra() { return {Kind::extra, 0}; }
        static constexpr Role ghost() { return {Kind::ghost, 0}; }

        constexpr Kind kind() const { return kind_; }
        // The level of a fill; none for the other roles.
        constexpr std::optional<double> level() const {
            if (kind_ == Kind::fill) return level_;
            return std::nullopt;
        }

        friend constexpr bool operator==(const Role&, const Role&) = default;

      private:
        constexpr Role(Kind kind, double level) : kind_(kind), level_(level) {}
        Kind kind_;
        double level_;
    };

    DrumVoice voice = DrumVoice::kick;
    // Bar of the region, from 0.
    std::int64_t bar = 0;
    // Step within the bar on the region's grid, from 0.
    std::int64_t step = 0;
    Role role = Role::main();
    // The kit piece whose pattern or rule made the slot; none for fills and ghost notes.
    std::optional<DrummerPiece> piece;
    // A fixed timing shift, added when rendering.
    QuarterNotes offset{0};
    // An explicit velocity before loudness and dynamics; none lets the role decide.
    std::optional<double> velocity;
    // The timing of a recorded groove hit, scaled by humanize when rendering.
    QuarterNotes recorded{0};

    // The key under which the clean-ups compare positions: bar x 10000 + step.
    constexpr std::int64_t positionKey() const { return bar * 10000 + step; }

    // A slot as most rules make it: no offset, no velocity, nothing recorded.
    static Slot make(DrumVoice voice, std::int64_t bar, std::int64_t step, Role role,
                     std::optional<DrummerPiece> piece = std::nullopt) {
        Slot slot;
        slot.voice = voice;
        slot.bar = bar;
        slot.step = step;
        slot.role = role;
        slot.piece = piece;
        return slot;
    }

    friend bool operator==(const Slot&, const Slot&) = default;
};

// The voices that keep time.
inline constexpr std::array<DrumVoice, 5> timeVoices{DrumVoice::closedHat, DrumVoice::openHat,
                                                     DrumVoice::ride, DrumVoice::rideBell,
                                                     DrumVoice::rideCrash};
inline constexpr std::array<DrumVoice, 4> crashVoices{DrumVoice::crash, DrumVoice::crash2,
                                                      DrumVoice::china, DrumVoice::splash};
// The styles played from the book; the others (funk, R&B, hip-hop, lo-fi) are groove styles.
inline constexpr std::array<DrummerStyle, 9> bookStyles{
    DrummerStyle::rock,  DrummerStyle::indie, DrummerStyle::pop,
    DrummerStyle::dance, DrummerStyle::jazz,  DrummerStyle::brushes,
    DrummerStyle::punk,  DrummerStyle::heavy, DrummerStyle::mathRock};

bool isTimeVoice(DrumVoice voice);
bool isCrashVoice(DrumVoice voice);
// Kick, snare or side stick: the voices of the kick-and-snare part.
bool isKickSnareVoice(DrumVoice voice);
bool isBookStyle(DrummerStyle style);

// The cymbal a chosen cymbal sound plays; none for auto, which depends on the settings.
std::optional<DrumVoice> cymbalVoice(CymbalSound sound);

// The grid of a region in this style and meter: triplets for the swinging styles unless
// the meter is compound. A meter without a valid unit counts as 4/4.
Grid grid(DrummerStyle style, std::int64_t beats, std::int64_t unit);

// The option of the piece's book list that plays, or none when the piece plays nothing.
std::optional<std::int64_t> patternIndex(DrummerPiece piece, const DrummerSettings& settings);

// Places the followed steps (on the follow's grid) on the region's grid as main slots of
// `voice` below `bars` bars, skipping positions the voice already has.
void followSlots(std::span<const std::int64_t> steps, DrumVoice voice, std::int64_t perBeat,
                 std::int64_t perBar, const DrummerFollow& follow, std::int64_t bars,
                 std::vector<Slot>& slots);

// A book line fitted onto `steps` steps, one character per step: a triplet line spread
// onto sixteenths, then cut or repeated so that the line's last beat ends the bar.
std::string lineTokens(std::string_view line, std::int64_t perBeat, std::int64_t steps);

// A number in [0, 1) drawn from the seed and the keys, the first key naming the decision.
// No state: the same arguments always give the same number.
double unitRandom(std::uint32_t seed, std::span<const std::int64_t> keys);
inline double unitRandom(std::uint32_t seed, std::initializer_list<std::int64_t> keys) {
    return unitRandom(seed, std::span<const std::int64_t>(keys.begin(), keys.size()));
}

}  // namespace cadrillo::Drummer
