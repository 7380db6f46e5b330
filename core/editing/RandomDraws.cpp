#include "core/editing/RandomDraws.h"

#include <utility>

namespace cadrillo::editing {

namespace {

// The high 64 bits of a × b.
std::uint64_t highProduct(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t aLow = a & 0xFFFFFFFF, aHigh = a >> 32;
    const std::uint64_t bLow = b & 0xFFFFFFFF, bHigh = b >> 32;
    const std::uint64_t low = aLow * bLow;
    const std::uint64_t middle1 = aHigh * bLow + (low >> 32);
    const std::uint64_t middle2 = aLow * bHigh + (middle1 & 0xFFFFFFFF);
    return aHigh * bHigh + (middle1 >> 32) + (middle2 >> 32);
}

}  // namespace

std::int64_t RandomDraws::in(std::int64_t lowest, std::int64_t highest) {
    if (lowest > highest) std::swap(lowest, highest);
    // In unsigned arithmetic the span of any two 64-bit integers is exact.
    const std::uint64_t span =
        static_cast<std::uint64_t>(highest) - static_cast<std::uint64_t>(lowest);
    const std::uint64_t bits = bits_();
    // Scaled onto 0 ... span by multiplication: the lowest bits give the lowest value, the
    // highest bits the highest; the bias is at most span / 2^64.
    const std::uint64_t offset =
        span == std::numeric_limits<std::uint64_t>::max() ? bits : highProduct(bits, span + 1);
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(lowest) + offset);
}

}  // namespace cadrillo::editing
