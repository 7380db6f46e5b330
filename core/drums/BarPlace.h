#pragma once

// Where one bar of a region stands in its phrase. A region is played in phrases of 8, 4
// or 2 bars; a last odd bar joins the phrase before it.

#include <cstdint>
#include <span>
#include <vector>

#include "core/drums/Drummer.h"
#include "core/drums/DrummerBook.h"

namespace cadrillo {

struct BarPlace {
    // Bars of the region, start included, end not.
    struct Range {
        std::int64_t start = 0;
        std::int64_t end = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };

    std::int64_t phrase = 0;
    // Position of the bar in its phrase, from 0.
    std::int64_t index = 0;
    // Bars of that phrase.
    std::int64_t length = 1;

    // The phrases of a region of `bars` bars (at least one bar), in order.
    static std::vector<Range> phrases(std::int64_t bars);
    // One place per bar of the region.
    static std::vector<BarPlace> places(std::int64_t bars);

    // The book lines of one piece over every bar: hits, accents and open hats as written,
    // and the optional hits that complexity (or the piece's busyness), the bar's place in
    // its phrase and the seed let through. Kick and snare, and the lead hand from
    // generator 3 on, follow the settings' time feel.
    static std::vector<Drummer::Slot> lineSlots(std::span<const DrumLine> lines, DrummerPiece piece,
                                                const DrummerSettings& settings,
                                                std::int64_t perBeat, std::int64_t perBar,
                                                bool compound, std::span<const BarPlace> places,
                                                double quartersPerBar);
    // At most one kick or snare pickup in the last bar of each phrase of two or more bars,
    // on a step the planned slots leave free for that voice.
    static std::vector<Drummer::Slot> pickups(std::span<const Drummer::Slot> slots,
                                              const DrummerSettings& settings, std::int64_t perBeat,
                                              std::int64_t perBar,
                                              std::span<const BarPlace> places);

    friend bool operator==(const BarPlace&, const BarPlace&) = default;
};

namespace Drummer {

// The percussion part over every bar: the settings' percussion line, or else the book's
// percussion option that the piece resolves to.
std::vector<Slot> percussionSlots(const DrummerSettings& settings, std::int64_t perBeat,
                                  std::int64_t perBar, bool compound,
                                  std::span<const BarPlace> places, double quartersPerBar);

}  // namespace Drummer

}  // namespace cadrillo
