/*
 * Keeps the shared zoom as number text in the user defaults and works out its next value for a
 * button press or a pinch. Reading gives 1 for unusable text but does not clamp; the limits come
 * in where the next value is computed.
 */
#include "app/score/views/ScoreZoom.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/model/UserDefaults.h"

namespace cadrillo::ScoreZoom {

double stored(const UserDefaults& defaults) {
    const auto text = defaults.data(key);
    if (!text) return 1;
    double value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // "1.5x" stops before the end and "inf" parses without being finite, so both give 1.
    if (error != std::errc() || end != text->data() + text->size() || !std::isfinite(value) ||
        value <= 0)
        return 1;
    return value;
}

void store(UserDefaults& defaults, double zoom) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, zoom);
    if (error == std::errc()) defaults.setData(key, std::string_view(buffer, end - buffer));
}

bool flag(const UserDefaults& defaults, std::string_view name) {
    return defaults.data(name) == "true";
}

// A zoom of 3 steps to 2.5, still above the largest.
double smaller(double zoom) {
    return std::max(zoom / step, smallest);
}

double bigger(double zoom) {
    return std::min(zoom * step, largest);
}

double pinched(double base, double magnification) {
    double zoom = base * magnification;
    if (zoom <= smallest) zoom = smallest;
    if (zoom > largest) zoom = largest;
    return zoom;
}

}  // namespace cadrillo::ScoreZoom
