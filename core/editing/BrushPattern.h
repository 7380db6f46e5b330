#pragma once

// The rhythm the brush paints: hits at offsets within a span, painted again every span.

#include <cstdint>
#include <vector>

#include "core/model/PartNote.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

struct BrushPattern {
    struct Hit {
        QuarterNotes offset{0};  // from the pattern's beginning
        QuarterNotes length{0.25};
        std::uint8_t velocity = 100;

        friend bool operator==(const Hit&, const Hit&) = default;
    };

    std::vector<Hit> hits;  // ordered by offset
    QuarterNotes span = QuarterNotes(1.0 / noteTicksPerQuarter);

    BrushPattern() = default;
    // The span is raised to one tick.
    BrushPattern(std::vector<Hit> hits, QuarterNotes span);

    // One hit at offset 0, as long as the pattern.
    static BrushPattern single(QuarterNotes length, std::uint8_t velocity);
    // The notes' rhythm from their earliest start, over their span rounded up to whole grid
    // steps (quarter-note sixteenths without a grid), at least one step.
    static BrushPattern fromNotes(const std::vector<PartNote>& notes, QuarterNotes gridStep);

    friend bool operator==(const BrushPattern&, const BrushPattern&) = default;
};

}  // namespace cadrillo
