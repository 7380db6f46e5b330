#pragma once

// Which measures practice playback loops over: an explicit range, the whole part, the
// section around the cursor, or the cursor's measure.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "core/tabs/TabPart.h"

namespace cadrillo {

struct TabLoop {
    enum class Kind { bars, whole, section, bar };

    Kind kind = Kind::whole;
    // The bounds of `bars`; 0 for the other kinds.
    std::int64_t first = 0;
    std::int64_t last = 0;

    static TabLoop bars(std::int64_t first, std::int64_t last) { return {Kind::bars, first, last}; }
    static TabLoop whole() { return {Kind::whole, 0, 0}; }
    static TabLoop section() { return {Kind::section, 0, 0}; }
    static TabLoop bar() { return {Kind::bar, 0, 0}; }

    // (first, last) measure indices for the part and the cursor's measure. The lower
    // bound of `bars` is not raised to 0.
    std::pair<std::int64_t, std::int64_t> range(const TabPart& part,
                                                std::int64_t cursorMeasure) const;
    // The measures from the nearest section label at or before the measure up to the
    // one before the next label (measure 0 and the last measure without labels).
    static std::pair<std::int64_t, std::int64_t> sectionRange(const TabPart& part,
                                                              std::int64_t measure);

    friend bool operator==(const TabLoop&, const TabLoop&) = default;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::TabLoop> {
    std::size_t operator()(const cadrillo::TabLoop& loop) const noexcept {
        return (static_cast<std::size_t>(loop.kind) * 1'000'003u +
                std::hash<std::int64_t>{}(loop.first)) *
                   31 +
               std::hash<std::int64_t>{}(loop.last);
    }
};
