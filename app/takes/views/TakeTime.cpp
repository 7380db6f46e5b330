#include "app/takes/views/TakeTime.h"

#include <cmath>
#include <cstdint>

namespace cadrillo {

QString formatTime(double seconds) {
    // Callers pass finite times from 0 up; anything else reads as 0:00.
    const auto whole = std::isfinite(seconds) && seconds > 0
                           ? static_cast<std::int64_t>(std::floor(seconds))
                           : std::int64_t{0};
    const std::int64_t minutes = whole / 60;
    return QString::asprintf("%lld:%02lld", static_cast<long long>(minutes),
                             static_cast<long long>(whole - 60 * minutes));
}

}  // namespace cadrillo
