#pragma once

// Whether the destination volume has room for a move-in, and sizes as messages show them.

#include <cstdint>
#include <string>

namespace cadrillo::MoveInSpace {

// Kept free below the threshold; a tenth of the total at and above it.
inline constexpr std::int64_t fixedReserve = 536'870'912;        // 512 MiB
inline constexpr std::int64_t reserveThreshold = 5'368'709'120;  // 5 GiB

std::int64_t margin(std::int64_t bytes);
std::int64_t needed(std::int64_t bytes);
bool hasRoom(std::int64_t totalBytes, std::int64_t freeBytes);
// "12 MB" (rounded up) below 1024 MB, else "1.5 GB".
std::string describe(std::int64_t bytes);

}  // namespace cadrillo::MoveInSpace
