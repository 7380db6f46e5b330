#pragma once

// One of the fixed chord types: its canonical suffix, the half steps above the root it
// holds, and the half steps that must sound for notes to be named by it.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cadrillo {

struct ChordQuality {
    std::string suffix;          // "" is the major triad
    std::vector<int> intervals;  // ascending, always holds 0; ninths and up folded into the octave
    std::vector<int> required;   // ascending, a subset of intervals

    bool hasInterval(int halfSteps) const {
        return std::binary_search(intervals.begin(), intervals.end(), halfSteps);
    }
    // A minor third without a major third.
    bool isMinor() const { return hasInterval(3) && !hasInterval(4); }
    bool hasMajorThird() const { return hasInterval(4); }

    // The 27 qualities in table order (lookups take the first match; the chord namer
    // weighs candidates by their row).
    static const std::vector<ChordQuality>& all();
    // Other ways of writing a suffix, each with the canonical suffix it stands for.
    static const std::vector<std::pair<std::string, std::string>>& aliases();
    // The quality of a written suffix; "(", ")" and spaces inside it are ignored, and "♭"
    // and "♯" read as "b" and "#".
    static std::optional<ChordQuality> parse(std::string_view suffix);

    friend bool operator==(const ChordQuality&, const ChordQuality&) = default;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::ChordQuality> {
    std::size_t operator()(const cadrillo::ChordQuality& q) const noexcept {
        std::size_t h = std::hash<std::string>{}(q.suffix);
        for (int i : q.intervals)
            h = h * 31 + static_cast<std::size_t>(i);
        for (int i : q.required)
            h = h * 37 + static_cast<std::size_t>(i);
        return h;
    }
};
