#pragma once

// What a lane's channel strip does: its gain, EQ stages and pan.

#include <vector>

#include "core/render/EQStage.h"

namespace cadrillo {

struct StripSettings {
    double gain = 1;  // linear
    std::vector<EQStage> stages;
    double pan = 0;  // -1 left ... 1 right

    friend bool operator==(const StripSettings&, const StripSettings&) = default;
};

}  // namespace cadrillo
