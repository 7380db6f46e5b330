#pragma once

// What one run of a move-in did.

namespace cadrillo {

struct MoveInOutcome {
    int copied = 0;        // files written by this run
    int skipped = 0;       // files that could not be brought in
    int alreadyThere = 0;  // files the account library held already
    int songs = 0;         // songs in the plan
    bool stopped = false;  // the run ended before its last step

    friend bool operator==(const MoveInOutcome&, const MoveInOutcome&) = default;
};

}  // namespace cadrillo
