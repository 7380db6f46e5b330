#pragma once

// How a fretting hand holds a shape, worked out apart from the shape guesser's own rule: one
// finger per fretted string, except that strings at one fret share a finger (a barre) when
// nothing between them forbids it. A barre stops every string it crosses, so an open string,
// or a string at a lower fret, between two strings parts them; a muted string does not.

#include <vector>

#include "core/theory/ChordShape.h"

namespace cadrillo::testsupport {

struct Finger {
    int fret = 0;
    int firstString = 0;  // the lowest string it stops
    int lastString = 0;   // the highest; above firstString for a barre
};

inline std::vector<Finger> fretHand(const ChordShape& shape) {
    const auto fretAt = [&](int s) { return shape.frets[static_cast<std::size_t>(s)]; };
    std::vector<Finger> fingers;
    for (int s = 0; s < static_cast<int>(shape.frets.size()); ++s) {
        const auto fret = fretAt(s);
        if (!fret || *fret <= 0) continue;
        Finger* last = nullptr;
        for (auto& finger : fingers)
            if (finger.fret == *fret) last = &finger;
        bool canJoin = last != nullptr;
        for (int between = last ? last->lastString + 1 : s; between < s; ++between)
            if (const auto other = fretAt(between); other && *other < *fret) canJoin = false;
        if (canJoin)
            last->lastString = s;
        else
            fingers.push_back({*fret, s, s});
    }
    return fingers;
}

}  // namespace cadrillo::testsupport
