#pragma once

// The pitch rows a roll shows, from the top row down: every pitch of a range, or only the
// pitches in use when the rows are collapsed.

#include <vector>

#include "core/model/PartNote.h"

namespace cadrillo {

struct RollRows {
    std::vector<int> pitches;  // falling

    // The row of the pitch, else of the pitch nearest to it (the upper row on a tie); 0
    // without rows.
    int nearestRow(int pitch) const;
    // The pitch of the row, the row held to the rows there are; 0 without rows.
    int pitchAt(int row) const;

    // With collapse on and notes, the distinct pitches of the notes; otherwise every pitch
    // from max(highest, lowest) down to lowest. Falling.
    static std::vector<int> build(const std::vector<PartNote>& notes, bool collapse, int lowest,
                                  int highest);

    friend bool operator==(const RollRows&, const RollRows&) = default;
};

}  // namespace cadrillo
