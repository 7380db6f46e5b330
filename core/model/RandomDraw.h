#pragma once

// Unbiased random numbers for the few places that need them, with the word source passed
// in so tests can script it.

#include <cstdint>
#include <functional>

namespace cadrillo {

// A source of uniformly random 64-bit words; tests put a scripted one in its place.
using RandomWords = std::function<std::uint64_t()>;

namespace RandomDraw {

// A word from the operating system's random source (getrandom(2)); no seed.
std::uint64_t systemWord();

// A whole number below `bound` (> 0), every value equally likely: a word mapped by
// multiply-and-shift, drawing again when it falls in the uneven remainder.
std::uint64_t below(std::uint64_t bound, const RandomWords& words);

}  // namespace RandomDraw

}  // namespace cadrillo
