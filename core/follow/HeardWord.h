#pragma once

// One word as the speech recogniser delivered it, on the take's audio timeline.

#include <string>

#include "core/model/TimeUnits.h"

namespace cadrillo {

struct HeardWord {
    std::string text;
    Seconds start{0};
    Seconds end{0};

    friend bool operator==(const HeardWord&, const HeardWord&) = default;
};

}  // namespace cadrillo
