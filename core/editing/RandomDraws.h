#pragma once

// Whole numbers drawn from any uniform random bit generator the caller owns. Each draw takes
// a fixed number of the generator's values and never rejects one, so a generator that
// always gives the same value (a test's worst case) still ends, and its draws stay in range.

#include <bit>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>

namespace cadrillo::editing {

class RandomDraws {
  public:
    template <std::uniform_random_bit_generator G>
    explicit RandomDraws(G& generator) : bits_([&generator] { return bitsOf(generator); }) {}

    // lowest ... highest, both included (the ends in either order).
    std::int64_t in(std::int64_t lowest, std::int64_t highest);

  private:
    // 64 uniform bits: the low bits of as many draws as it takes.
    template <class G>
    static std::uint64_t bitsOf(G& generator) {
        constexpr auto min = static_cast<std::uint64_t>(G::min());
        constexpr auto range = static_cast<std::uint64_t>(G::max()) - min;
        if constexpr (range == std::numeric_limits<std::uint64_t>::max()) {
            return static_cast<std::uint64_t>(generator()) - min;
        } else {
            // Whole bits the generator covers evenly: below its range + 1.
            constexpr int width = std::bit_width(range + 1) - 1;
            constexpr std::uint64_t mask = (std::uint64_t{1} << width) - 1;
            std::uint64_t out = 0;
            for (int have = 0; have < 64; have += width)
                out = (out << width) | ((static_cast<std::uint64_t>(generator()) - min) & mask);
            return out;
        }
    }

    std::function<std::uint64_t()> bits_;
};

}  // namespace cadrillo::editing
