/*
 * Formats whole minutes and two-digit seconds without an hours field: 3600 gives "60:00".
 */
#include "app/player/ClockText.h"

#include <cmath>

namespace cadrillo {

QString clockText(double seconds) {
    const auto whole = static_cast<long long>(std::floor(seconds));
    return QString::asprintf("%lld:%02lld", whole / 60, whole % 60);
}

}  // namespace cadrillo
