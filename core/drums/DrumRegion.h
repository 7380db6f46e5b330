#pragma once

// A pattern played from a bar of the region timeline (bars counted from 0).

#include <cstdint>
#include <string>

namespace cadrillo {

struct DrumRegion {
    std::string pattern;
    std::int64_t start = 0;

    friend bool operator==(const DrumRegion&, const DrumRegion&) = default;
};

}  // namespace cadrillo
