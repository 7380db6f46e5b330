#pragma once

// The groups of the kit that the Drummer plays and that the settings address one by one.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/EnumCoding.h"

namespace cadrillo {

enum class DrummerPiece { kickSnare, hiHat, cymbals, toms, percussion };

template <>
struct EnumNames<DrummerPiece> {
    static constexpr std::array<std::pair<DrummerPiece, std::string_view>, 5> cases{{
        {DrummerPiece::kickSnare, "kickSnare"},
        {DrummerPiece::hiHat, "hiHat"},
        {DrummerPiece::cymbals, "cymbals"},
        {DrummerPiece::toms, "toms"},
        {DrummerPiece::percussion, "percussion"},
    }};
};

namespace DrummerPieces {
inline constexpr std::array<DrummerPiece, 5> all = allCases<DrummerPiece>();
}

// "Kick & Snare", "Hi-Hat", "Cymbals", "Toms", "Percussion" (also the drum file's keys).
std::string_view displayName(DrummerPiece piece);

// What one piece plays: one of its book options by 0-based index, the Drummer's own
// choice (auto), or nothing (off).
class PieceChoice {
  public:
    enum class Kind { pattern, auto_, off };

    // Auto.
    constexpr PieceChoice() = default;
    static constexpr PieceChoice pattern(std::int64_t index) { return {Kind::pattern, index}; }
    static constexpr PieceChoice auto_() { return {Kind::auto_, 0}; }
    static constexpr PieceChoice off() { return {Kind::off, 0}; }

    constexpr Kind kind() const { return kind_; }
    constexpr bool isAuto() const { return kind_ == Kind::auto_; }
    constexpr bool isOff() const { return kind_ == Kind::off; }
    // The option index of a pattern choice; none for auto and off.
    constexpr std::optional<std::int64_t> patternIndex() const {
        if (kind_ == Kind::pattern) return index_;
        return std::nullopt;
    }

    // The index counted from 1 in decimal, "auto" or "off".
    std::string text() const;
    // "auto" and "off" in any letter case, or a whole number of at least 1 (counted
    // from 1); none for anything else.
    static std::optional<PieceChoice> fromText(std::string_view text);

    friend constexpr bool operator==(const PieceChoice&, const PieceChoice&) = default;

  private:
    constexpr PieceChoice(Kind kind, std::int64_t index) : kind_(kind), index_(index) {}

    Kind kind_ = Kind::auto_;
    std::int64_t index_ = 0;  // 0 unless a pattern, so the default equality holds
};

}  // namespace cadrillo
