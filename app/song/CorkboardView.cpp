/*
 * Keeps the corkboard's zoom as text in the user defaults. A step reads the stored number, adds to
 * it, limits the sum and writes it back.
 */
#include "app/song/CorkboardView.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/model/UserDefaults.h"

namespace cadrillo {

double CorkboardView::storedZoom(const UserDefaults& defaults) {
    const auto text = defaults.data(zoomKey);
    if (!text) return 1;
    double value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text must be a finite number: "1.2x", "inf" and "nan" all give 1. A number outside
    // the limits is returned as it is; the next step brings it within them.
    if (error != std::errc() || end != text->data() + text->size() || !std::isfinite(value))
        return 1;
    return value;
}

void CorkboardView::stepZoom(UserDefaults& defaults, double step) {
    if (step == 0) {
        defaults.setData(zoomKey, "1");
        return;
    }
    const double sum = storedZoom(defaults) + step;
    // Rounding keeps sums from drifting: 1.1 + 0.1 gives slightly more than 1.2 and is stored as
    // "1.2".
    const double zoom =
        sum <= smallestZoom ? smallestZoom : std::round(std::min(sum, largestZoom) * 10) / 10;
    defaults.setData(zoomKey, fmt::format("{}", zoom));
}

}  // namespace cadrillo
