#pragma once

// An extra percussion part: tambourine, shaker or claps with an amount, or none.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/drums/ClosedRange.h"

namespace cadrillo {

class Percussion {
  public:
    enum class Kind { tambourine, shaker, claps, none };

    static constexpr ClosedRange<std::int64_t> amountRange{1, 3};

    // None.
    constexpr Percussion() = default;
    static constexpr Percussion tambourine(std::int64_t amount) {
        return {Kind::tambourine, amount};
    }
    static constexpr Percussion shaker(std::int64_t amount) { return {Kind::shaker, amount}; }
    static constexpr Percussion claps(std::int64_t amount) { return {Kind::claps, amount}; }
    static constexpr Percussion none() { return {}; }
    static constexpr Percussion of(Kind kind, std::int64_t amount) {
        return kind == Kind::none ? Percussion() : Percussion(kind, amount);
    }

    constexpr Kind kind() const { return kind_; }
    // The amount as stored (clamping is the settings'); none for none.
    constexpr std::optional<std::int64_t> amount() const {
        if (kind_ == Kind::none) return std::nullopt;
        return amount_;
    }
    // The same kind with the amount forced into amountRange; none stays none.
    Percussion clamped() const;

    // "Tambourine 2", "Shaker 1", "Claps 3" or "None".
    std::string text() const;
    // The text in any letter case: "none" alone, or a kind's name and a whole number
    // separated by blanks (the amount clamped to amountRange); none for anything else.
    static std::optional<Percussion> fromText(std::string_view text);

    friend constexpr bool operator==(const Percussion&, const Percussion&) = default;

  private:
    constexpr Percussion(Kind kind, std::int64_t amount) : kind_(kind), amount_(amount) {}

    Kind kind_ = Kind::none;
    std::int64_t amount_ = 0;  // 0 for none, so the default equality holds
};

// "Tambourine", "Shaker", "Claps", "None".
std::string_view displayName(Percussion::Kind kind);

}  // namespace cadrillo
