#pragma once

// The bytes libFuzzer hands a target, as the text the readers take.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cadrillo::fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace cadrillo::fuzz
