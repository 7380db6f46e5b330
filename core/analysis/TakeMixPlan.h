#pragma once

// The audio files that play for a take: the take itself, then the earlier takes layered
// under it while it was recorded, each with where in its file it begins and its gain.

#include <span>
#include <string>
#include <vector>

#include "core/model/Take.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

struct TakeMixPlan {
    struct Source {
        std::string file;      // a name in the song's "takes" folder
        Seconds fileStart{0};  // into the file when the mix begins; may be negative
        double gain = 1;

        friend bool operator==(const Source&, const Source&) = default;
    };

    std::vector<Source> sources;

    // The take from its latency offset at gain 1; with layers, each layer's take (the
    // first of that id in the song's list) shifted by the difference of the two downbeat
    // offsets when both have one. Missing layer takes are left out, and so is any layer
    // whose stored file name is not a plain name inside the folder; when the take's own
    // name is not, the plan is empty.
    static TakeMixPlan make(const Take& take, std::span<const Take> takes, bool withLayers);

    friend bool operator==(const TakeMixPlan&, const TakeMixPlan&) = default;
};

}  // namespace cadrillo
