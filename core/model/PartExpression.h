#pragma once

// A part's expression: dynamics applied to the played velocities, then a velocity
// offset, and a transposition. Kept in the part's sidecar under "expression".

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/model/JSONValue.h"

namespace cadrillo {

struct PartExpression {
    // How played velocities are scaled: by a percentage of their distance from 64, or
    // fixed at 64.
    struct Dynamics {
        std::optional<std::int64_t> percentage = 100;  // none: fixed

        static Dynamics percent(std::int64_t p) { return Dynamics{p}; }
        static Dynamics fixed() { return Dynamics{std::nullopt}; }
        bool isFixed() const { return !percentage; }

        // "150%", "Fixed".
        std::string label() const;
        // 400, 300, 200, 150, 125, 100, 88, 75, 66, 50, 25 percent, then fixed.
        static std::span<const Dynamics> choices();

        friend bool operator==(const Dynamics&, const Dynamics&) = default;
    };

    std::int64_t velocityOffset = 0;  // -99...99 when read
    Dynamics dynamics;
    std::int64_t transpose = 0;  // semitones, -48...48 when read

    // The expression that leaves played values as they are.
    static PartExpression neutral() { return {}; }

    // Lenient key by key; only a value that is not an object fails (DecodingError).
    static PartExpression fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const PartExpression&, const PartExpression&) = default;
};

}  // namespace cadrillo
