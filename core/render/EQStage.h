#pragma once

// One filter stage of a lane EQ; held in memory only.

#include "core/model/EnumCoding.h"

namespace cadrillo {

struct EQStage {
    enum class Kind { highPass, lowShelf, peak, highShelf, lowPass };

    Kind kind = Kind::peak;
    double frequency = 1000;  // Hz: the corner of a pass filter or shelf, the bell's centre
    double gainDB = 0;        // 0 for the pass filters
    double q = 1;             // not used by the shelves

    friend bool operator==(const EQStage&, const EQStage&) = default;
};

}  // namespace cadrillo
