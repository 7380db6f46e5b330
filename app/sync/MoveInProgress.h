#pragma once

// How far a move-in has got: songs (files of songs done) or recordings.

namespace cadrillo {

struct MoveInProgress {
    bool recordings = false;
    int done = 0;
    int total = 0;

    friend bool operator==(const MoveInProgress&, const MoveInProgress&) = default;
};

}  // namespace cadrillo
