/*
 * Lists the pitches a roll shows, top row first, and looks up a row by pitch or a pitch by row.
 */
#include "core/editing/RollRows.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>

namespace cadrillo {

int RollRows::nearestRow(int pitch) const {
    int best = 0;
    std::int64_t bestDistance = -1;
    for (std::size_t row = 0; row < pitches.size(); ++row) {
        const std::int64_t d = std::abs(static_cast<std::int64_t>(pitches[row]) - pitch);
        // The strict comparison keeps the upper row on a tie: with rows 64 and 60, pitch 62 is 2
        // from both and stays on row 0.
        if (bestDistance < 0 || d < bestDistance) {
            best = static_cast<int>(row);
            bestDistance = d;
        }
    }
    return best;
}

int RollRows::pitchAt(int row) const {
    if (pitches.empty()) return 0;
    const auto last = static_cast<std::int64_t>(pitches.size()) - 1;
    return pitches[static_cast<std::size_t>(std::clamp<std::int64_t>(row, 0, last))];
}

std::vector<int> RollRows::build(const std::vector<PartNote>& notes, bool collapse, int lowest,
                                 int highest) {
    std::vector<int> out;
    if (collapse && !notes.empty()) {
        // The set drops repeated pitches, and its greater-than order gives the falling order the
        // rows need.
        std::set<int, std::greater<>> used;
        for (const auto& n : notes)
            used.insert(n.pitch);
        return {used.begin(), used.end()};
    }
    for (std::int64_t p = std::max(highest, lowest); p >= lowest; --p)
        out.push_back(static_cast<int>(p));
    return out;
}

}  // namespace cadrillo
