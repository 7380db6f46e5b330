#pragma once

#include <string>

#include "core/model/TimeUnits.h"

namespace cadrillo {

// One word as the speech recogniser delivered it, on the take's audio timeline.
struct HeardWord {
    std::string text;
    Seconds start{0};
    Seconds end{0};

    friend bool operator==(const HeardWord&, const HeardWord&) = default;
};

}  // namespace cadrillo
