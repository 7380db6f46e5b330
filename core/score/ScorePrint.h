#pragma once

// Printing a score: paper sizes, the printed size of a staff space, margins, and the
// cutting of one laid-out page between systems into sheets. Lengths in points (1/72
// inch) unless they say staff spaces.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/score/ScorePage.h"

namespace cadrillo::ScorePrint {

struct Paper {
    double width = 0;
    double height = 0;

    constexpr Paper(double width, double height) : width(width), height(height) {}
    // The paper of a two-letter region code of the user's locale: Letter in the
    // Americas' Letter countries, else A4; A4 when there is no region.
    explicit Paper(std::optional<std::string_view> region);

    // The printable area in staff spaces, inside a margin on every side.
    double contentWidth(double staffSpace) const;
    double contentHeight(double staffSpace) const;

    friend bool operator==(const Paper&, const Paper&) = default;
};

inline constexpr Paper letter{612, 792};
inline constexpr Paper a4{595.28, 841.89};
inline constexpr double staffSpace = 4.960629921259843;  // 1.75 mm
inline constexpr double margin = 40;
inline constexpr double sheetGap = 2;  // staff spaces above the first system of later sheets

// The printed staff space for a score of that many staves in all: 1.75 mm below 4,
// 1.5 mm up to 6, 1.25 mm from 7.
double staffSpaceFor(std::int64_t staves);

struct Sheet {
    // The systems printed on it, begin included and end not.
    struct Systems {
        std::int64_t begin = 0;
        std::int64_t end = 0;
        friend bool operator==(const Systems&, const Systems&) = default;
    };
    Systems systems;
    double top = 0;  // staff spaces, page coordinates
    double bottom = 0;

    friend bool operator==(const Sheet&, const Sheet&) = default;
};

// The page cut between systems into sheets at most `height` staff spaces tall; a system
// taller than that still gets a sheet of its own.
std::vector<Sheet> sheets(const ScorePage& page, double height);

}  // namespace cadrillo::ScorePrint
