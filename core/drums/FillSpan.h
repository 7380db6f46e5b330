#pragma once

// A fill placed by hand, in quarter notes from the start of the region.

#include "core/model/TimeUnits.h"

namespace cadrillo {

struct FillSpan {
    QuarterNotes start{0};
    QuarterNotes end{0};

    friend bool operator==(const FillSpan&, const FillSpan&) = default;
};

}  // namespace cadrillo
