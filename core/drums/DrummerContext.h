#pragma once

// Where a Drummer region stands when it is generated.

#include <cstdint>

namespace cadrillo {

struct DrummerContext {
    // The region just before, ending where this one starts, ends with a fill.
    bool previousEndedWithFill = false;
    // The region's place in the machine's list of regions; generation does not use it.
    std::int64_t regionIndex = 0;

    friend bool operator==(const DrummerContext&, const DrummerContext&) = default;
};

}  // namespace cadrillo
