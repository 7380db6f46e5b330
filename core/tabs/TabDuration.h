#pragma once

// The length of a tab beat: a note value (a divisor of the whole note), an optional
// augmentation dot and an optional triplet. Tab ticks are the part notes' grid: 960 a
// quarter, 3840 a whole note.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/TimeUnits.h"

namespace cadrillo {

struct TabDuration {
    int value = 4;
    bool dotted = false;
    bool triplet = false;

    static constexpr std::array<int, 7> values{1, 2, 4, 8, 16, 32, 64};
    static constexpr std::int64_t wholeTicks = 3840;

    constexpr TabDuration() = default;
    // A value that is no note value becomes 4.
    constexpr explicit TabDuration(int value, bool dotted = false, bool triplet = false)
        : value(isValue(value) ? value : 4), dotted(dotted), triplet(triplet) {}

    static constexpr bool isValue(int v) {
        for (int x : values)
            if (x == v) return true;
        return false;
    }

    // 3840 / value, then x 3 / 2 when dotted, then x 2 / 3 when triplet, each step in
    // whole numbers (every valid duration divides exactly).
    NoteTicks ticks() const;
    // The ticks without the triplet: what three triplets of this kind take the place of
    // two of.
    NoteTicks plainTicks() const;
    QuarterNotes quarters() const;

    // "4", "8.", "16t", "4.t".
    std::string text() const;
    // One word: digits giving a note value (leading zeros allowed), then at most one "."
    // and at most one "t" in either order; none for anything else.
    static std::optional<TabDuration> parse(std::string_view word);

    // Twice as long (the value halved), a whole note staying whole; dot and triplet kept.
    TabDuration longer() const;
    // Half as long (the value doubled), a 64th staying a 64th; dot and triplet kept.
    TabDuration shorter() const;

    friend bool operator==(const TabDuration&, const TabDuration&) = default;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::TabDuration> {
    std::size_t operator()(const cadrillo::TabDuration& d) const noexcept {
        return static_cast<std::size_t>(d.value) * 4 + (d.dotted ? 2 : 0) + (d.triplet ? 1 : 0);
    }
};
