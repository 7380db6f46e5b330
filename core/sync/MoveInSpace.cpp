/*
 * Estimates the free space a move-in needs as its size plus a reserve, and formats byte counts in
 * binary units.
 */
#include "core/sync/MoveInSpace.h"

#include <cmath>

#include <fmt/format.h>

namespace cadrillo::MoveInSpace {

std::int64_t margin(std::int64_t bytes) {
    // Both rules give 536,870,912 at exactly 5,368,709,120 bytes, so the margin does not jump
    // there.
    return bytes < reserveThreshold ? fixedReserve : bytes / 10;
}

std::int64_t needed(std::int64_t bytes) {
    return bytes + margin(bytes);
}

bool hasRoom(std::int64_t totalBytes, std::int64_t freeBytes) {
    return freeBytes >= needed(totalBytes);
}

std::string describe(std::int64_t bytes) {
    const double megabytes = static_cast<double>(bytes) / 1'048'576.0;
    if (megabytes < 1024) return fmt::format("{:.0f} MB", std::ceil(megabytes));
    return fmt::format("{:.1f} GB", megabytes / 1024);
}

}  // namespace cadrillo::MoveInSpace
