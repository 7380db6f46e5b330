/*
 * Chooses a paper size for a region, converts between points and staff spaces, and cuts one
 * laid-out page into sheets at system boundaries. The cutter's height limit is in staff spaces,
 * the unit contentHeight returns for a given staff-space size.
 */
#include "core/score/ScorePrint.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace cadrillo {

namespace {

double points(double millimetres) {
    return millimetres * 72 / 25.4;
}

}  // namespace

// Delegating to a4 first makes it the result whenever the region is absent or unlisted. The match
// is exact, so a lower-case code also ends in A4.
ScorePrint::Paper::Paper(std::optional<std::string_view> region) : Paper(a4) {
    static constexpr std::array<std::string_view, 9> letterRegions{"US", "CA", "MX", "PH", "CL",
                                                                   "CO", "VE", "GT", "PR"};
    if (region &&
        std::find(letterRegions.begin(), letterRegions.end(), *region) != letterRegions.end())
        *this = letter;
}

double ScorePrint::Paper::contentWidth(double space) const {
    return (width - 2 * margin) / space;
}

double ScorePrint::Paper::contentHeight(double space) const {
    return (height - 2 * margin) / space;
}

double ScorePrint::staffSpaceFor(std::int64_t staves) {
    if (staves < 4) return points(1.75);
    if (staves <= 6) return points(1.5);
    return points(1.25);
}

std::vector<ScorePrint::Sheet> ScorePrint::sheets(const ScorePage& page, double height) {
    const auto& systems = page.systems;
    if (systems.empty()) return {Sheet{{0, 0}, 0, page.height}};
    std::vector<Sheet> out;
    std::int64_t first = 0;
    double top = 0;
    const auto count = static_cast<std::int64_t>(systems.size());
    for (std::int64_t i = 0; i < count; ++i) {
        const auto& system = systems[static_cast<std::size_t>(i)];
        // The first test keeps at least one system on a sheet, however tall that system is.
        if (i > first && system.bottom - top > height) {
            out.push_back({{first, i}, top, systems[static_cast<std::size_t>(i - 1)].bottom});
            first = i;
            // The gap counts towards the next sheet's height: a system starting at 40 gives a top
            // of 38.
            top = system.top - sheetGap;
        }
    }
    out.push_back({{first, count}, top, std::max(systems.back().bottom, page.height)});
    return out;
}

}  // namespace cadrillo
