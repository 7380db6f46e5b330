#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "core/drums/ClosedRange.h"
#include "core/drums/DrumVoice.h"
#include "core/model/EnumCoding.h"

namespace cadrillo {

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

    friend bool operator==(const ManualPattern&, const ManualPattern&) = default;
};

}  // namespace cadrillo
