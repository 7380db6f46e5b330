#pragma once

// A score position: a staff of the reading and a tick from the part's start. Positions
// sort by tick, then staff.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <tuple>

#include "core/model/TimeUnits.h"

namespace cadrillo {

struct ScoreCaret {
    std::int64_t staff = 0;
    ScoreTicks tick{0};

    friend bool operator==(const ScoreCaret&, const ScoreCaret&) = default;
    friend bool operator<(const ScoreCaret& a, const ScoreCaret& b) {
        return std::tie(a.tick, a.staff) < std::tie(b.tick, b.staff);
    }
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::ScoreCaret> {
    std::size_t operator()(const cadrillo::ScoreCaret& c) const noexcept {
        return std::hash<std::int64_t>{}(c.staff) * 31 + std::hash<cadrillo::ScoreTicks>{}(c.tick);
    }
};
