#pragma once

// Drum rows the user places by hand over a Drummer region, and how they take the place of
// the Drummer's own hits on those voices.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "core/drums/ClosedRange.h"
#include "core/drums/DrumVoice.h"
#include "core/drums/DrummerKitGroup.h"
#include "core/model/EnumCoding.h"

namespace cadrillo {

struct DrummerSettings;
namespace Drummer {
struct Slot;
}

// A piece other than kick and snare that can have a manual row of its own.
enum class ManualPiece { hiHat, openHat, ride, crash, highTom, midTom, floorTom };

template <>
struct EnumNames<ManualPiece> {
    static constexpr std::array<std::pair<ManualPiece, std::string_view>, 7> cases{{
        {ManualPiece::hiHat, "hiHat"},
        {ManualPiece::openHat, "openHat"},
        {ManualPiece::ride, "ride"},
        {ManualPiece::crash, "crash"},
        {ManualPiece::highTom, "highTom"},
        {ManualPiece::midTom, "midTom"},
        {ManualPiece::floorTom, "floorTom"},
    }};
};

namespace ManualPieces {
inline constexpr std::array<ManualPiece, 7> all = allCases<ManualPiece>();
}

// "Hi-Hat", "Open Hat", "Ride", "Crash", "High Tom", "Mid Tom", "Floor Tom".
std::string_view displayName(ManualPiece piece);
// The voice a manual step of the piece writes.
DrumVoice voice(ManualPiece piece);
// Every voice of the piece, voice() first: the Drummer's own hits on them give way to
// the manual row.
std::span<const DrumVoice> voices(ManualPiece piece);

// Kick, snare and other rows placed by hand. Step i of bar b is at b x steps per bar + i.
struct ManualPattern {
    enum class Row { kick, snare };

    static constexpr ClosedRange<std::int64_t> barsRange{1, 4};

    std::int64_t bars = 1;
    std::vector<bool> kick;
    std::vector<bool> snare;
    bool kickMuted = false;
    bool snareMuted = false;
    // A piece without a row is played by the Drummer.
    std::map<ManualPiece, std::vector<bool>> others;
    // Rows that play nothing; the Drummer's hits on a muted piece that has a row go too.
    std::set<ManualPiece> othersMuted;

    // Steps per bar of the sixteenth grid of a meter: round(beats x 16 / unit), at least 1.
    // A meter without a valid unit counts as 4/4.
    static std::int64_t stepsPerBar(std::int64_t beats, std::int64_t unit);

    // The pattern with `bars` bars (clamped to barsRange): new bars repeat the first one,
    // a shorter pattern keeps its leading bars.
    ManualPattern resized(std::int64_t bars, std::int64_t stepsPerBar) const;
    // One kick or snare step flipped; an index outside the pattern changes nothing.
    ManualPattern toggle(Row row, std::int64_t index, std::int64_t stepsPerBar) const;
    // The kick and snare steps of one bar, off where a row ends early.
    std::pair<std::vector<bool>, std::vector<bool>> barSteps(std::int64_t bar,
                                                             std::int64_t stepsPerBar) const;
    // The kick and snare of one bar replaced; a bar outside the pattern changes nothing.
    ManualPattern pasteBar(const std::vector<bool>& kickSteps, const std::vector<bool>& snareSteps,
                           std::int64_t bar, std::int64_t stepsPerBar) const;
    // One step of a piece's row flipped, the row made when the piece has none; an index
    // outside the pattern changes nothing.
    ManualPattern toggleOther(ManualPiece piece, std::int64_t index,
                              std::int64_t stepsPerBar) const;
    // The steps of one bar of the piece's row; none when the piece has no row.
    std::optional<std::vector<bool>> otherBarSteps(std::int64_t bar, ManualPiece piece,
                                                   std::int64_t stepsPerBar) const;

    // The slots of one row over a region of `bars` bars: the pattern repeats, the row is
    // fitted to the meter, and kick and snare follow half and double time.
    static std::vector<Drummer::Slot> rowSlots(
        const std::vector<bool>& row, DrumVoice voice, std::optional<DrummerPiece> piece,
        const ManualPattern& pattern, const DrummerSettings& settings, std::int64_t perBeat,
        std::int64_t perBar, std::int64_t bars, std::int64_t beats, std::int64_t unit);
    // The planned slots with the other pieces' rows in place of the Drummer's hits on
    // their voices (its fills stay unless the piece is muted).
    static std::vector<Drummer::Slot> otherSlots(std::vector<Drummer::Slot> slots,
                                                 const DrummerSettings& settings,
                                                 std::int64_t perBeat, std::int64_t perBar,
                                                 std::int64_t bars, std::int64_t beats,
                                                 std::int64_t unit);

    // The one-bar pattern of what the Drummer itself plays on kick and snare.
    static ManualPattern fromDrummer(const DrummerSettings& settings, std::int64_t beats,
                                     std::int64_t unit);
    // The row the Drummer itself plays for a piece over `bars` bars, ghost notes left out.
    static std::vector<bool> drummerRow(ManualPiece piece, std::int64_t bars,
                                        const DrummerSettings& settings, std::int64_t beats,
                                        std::int64_t unit);

    friend bool operator==(const ManualPattern&, const ManualPattern&) = default;
};

}  // namespace cadrillo
