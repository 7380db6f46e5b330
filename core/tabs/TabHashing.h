#pragma once

// Field-by-field hashing of the tab records: equal records hash alike.

#include <cstddef>
#include <functional>

namespace cadrillo::tabhash {

template <typename T>
void combine(std::size_t& seed, const T& value) {
    seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace cadrillo::tabhash
