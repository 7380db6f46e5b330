#pragma once

// The geometry of a strip of chord cards sliding right to left while a take plays: the
// sounding chord at a fixed place, coming chords at distances that follow their starts,
// a few past chords fading out to the left. Lengths in points.

#include <cstddef>
#include <vector>

#include "core/model/ChordSpan.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

struct ChordStrip {
    double nowX = 0;              // where the current card sits
    double step = 78;             // least distance between cards, and the fade width
    double pointsPerSecond = 90;  // speed of the coming cards
    double width = 0;             // cards at or beyond it are not placed

    struct Placed {
        std::size_t index = 0;  // into the spans given
        double x = 0;
        bool isNow = false;
        double opacity = 0;  // 0...1
        friend bool operator==(const Placed&, const Placed&) = default;
    };

    // The current card (if any), then the coming ones nearest first, then the past ones
    // nearest first. Spans ordered by start.
    std::vector<Placed> placed(const std::vector<ChordSpan>& spans, Seconds time) const;

    friend bool operator==(const ChordStrip&, const ChordStrip&) = default;
};

}  // namespace cadrillo
